<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>BatchSummary</name>
    <message numerus="yes">
        <source>%n file(s) updated, %1 file time only, %2 failed - click for details</source>
        <translation>
            <numerusform>%n file updated, %1 file time only, %2 failed - click for details</numerusform>
            <numerusform>%n files updated, %1 file time only, %2 failed - click for details</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) updated, %1 failed - click for details</source>
        <translation>
            <numerusform>%n file updated, %1 failed - click for details</numerusform>
            <numerusform>%n files updated, %1 failed - click for details</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) updated, %1 file time only.</source>
        <translation>
            <numerusform>%n file updated, %1 file time only.</numerusform>
            <numerusform>%n files updated, %1 file time only.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) updated.</source>
        <translation>
            <numerusform>%n file updated.</numerusform>
            <numerusform>%n files updated.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) restored.</source>
        <translation>
            <numerusform>%n file restored.</numerusform>
            <numerusform>%n files restored.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) restored, %1 not restored - click for details</source>
        <translation>
            <numerusform>%n file restored, %1 not restored - click for details</numerusform>
            <numerusform>%n files restored, %1 not restored - click for details</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>DateOperation</name>
    <message numerus="yes">
        <source>drop of %n photo(s) on %1</source>
        <translation>
            <numerusform>drop of %n photo on %1</numerusform>
            <numerusform>drop of %n photos on %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Stamp</name>
    <message numerus="yes">
        <source>%n file(s) updated.</source>
        <translation>
            <numerusform>%n file updated.</numerusform>
            <numerusform>%n files updated.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) updated, %1 failed.</source>
        <translation>
            <numerusform>%n file updated, %1 failed.</numerusform>
            <numerusform>%n files updated, %1 failed.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) updated, %1 skipped.</source>
        <translation>
            <numerusform>%n file updated, %1 skipped.</numerusform>
            <numerusform>%n files updated, %1 skipped.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) updated, %1 failed, %2 skipped.</source>
        <translation>
            <numerusform>%n file updated, %1 failed, %2 skipped.</numerusform>
            <numerusform>%n files updated, %1 failed, %2 skipped.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>veltrin::PhotoController</name>
    <message numerus="yes">
        <source>The last drop was interrupted: %n photo(s) kept their old date.</source>
        <translation>
            <numerusform>The last drop was interrupted: %n photo kept its old date.</numerusform>
            <numerusform>The last drop was interrupted: %n photos kept their old date.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n photo(s) left part-written by a save that was cut short got their previous content back.</source>
        <translation>
            <numerusform>%n photo left part-written by a save that was cut short got its previous content back.</numerusform>
            <numerusform>%n photos left part-written by a save that was cut short got their previous content back.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n photo(s) shown, %1 unreadable.</source>
        <translation>
            <numerusform>%n photo shown, %1 unreadable.</numerusform>
            <numerusform>%n photos shown, %1 unreadable.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>veltrin::PhotoWork</name>
    <message numerus="yes">
        <source>%n photo(s) got the new date before it stopped. Undo gives them back their old date.</source>
        <translation>
            <numerusform>%n photo got the new date before it stopped. Undo gives it back its old date.</numerusform>
            <numerusform>%n photos got the new date before it stopped. Undo gives them back their old date.</numerusform>
        </translation>
    </message>
</context>
</TS>
