<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>BatchSummary</name>
    <message>
        <source>Stopped: %1 updated, %2 failed, %3 left as they were - click for details</source>
        <translation>Angehalten: %1 aktualisiert, %2 fehlgeschlagen, %3 blieben, wie sie waren – Klicken für Einzelheiten</translation>
    </message>
    <message>
        <source>Stopped: %1 updated, %2 left as they were.</source>
        <translation>Angehalten: %1 aktualisiert, %2 blieben, wie sie waren.</translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) updated, %1 file time only, %2 failed - click for details</source>
        <translation>
            <numerusform>%n Datei aktualisiert, %1 nur Dateizeit, %2 fehlgeschlagen – Klicken für Einzelheiten</numerusform>
            <numerusform>%n Dateien aktualisiert, %1 nur Dateizeit, %2 fehlgeschlagen – Klicken für Einzelheiten</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) updated, %1 failed - click for details</source>
        <translation>
            <numerusform>%n Datei aktualisiert, %1 fehlgeschlagen – Klicken für Einzelheiten</numerusform>
            <numerusform>%n Dateien aktualisiert, %1 fehlgeschlagen – Klicken für Einzelheiten</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) updated, %1 file time only.</source>
        <translation>
            <numerusform>%n Datei aktualisiert, %1 nur Dateizeit.</numerusform>
            <numerusform>%n Dateien aktualisiert, %1 nur Dateizeit.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) updated.</source>
        <translation>
            <numerusform>%n Datei aktualisiert.</numerusform>
            <numerusform>%n Dateien aktualisiert.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) restored.</source>
        <translation>
            <numerusform>%n Datei wiederhergestellt.</numerusform>
            <numerusform>%n Dateien wiederhergestellt.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) restored, %1 not restored - click for details</source>
        <translation>
            <numerusform>%n Datei wiederhergestellt, %1 nicht wiederhergestellt – Klicken für Einzelheiten</numerusform>
            <numerusform>%n Dateien wiederhergestellt, %1 nicht wiederhergestellt – Klicken für Einzelheiten</numerusform>
        </translation>
    </message>
    <message>
        <source>updated</source>
        <translation>aktualisiert</translation>
    </message>
    <message>
        <source>updated (file time only: no selected date field)</source>
        <translation>aktualisiert (nur Dateizeit: kein gewähltes Datumsfeld)</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>fehlgeschlagen</translation>
    </message>
    <message>
        <source>same photo as %1</source>
        <translation>dasselbe Foto wie %1</translation>
    </message>
    <message>
        <source>not started</source>
        <translation>nicht begonnen</translation>
    </message>
    <message>
        <source>restored</source>
        <translation>wiederhergestellt</translation>
    </message>
    <message>
        <source>not restored</source>
        <translation>nicht wiederhergestellt</translation>
    </message>
    <message>
        <source>Changed since the batch: left alone.</source>
        <translation>Seit dem Vorgang geändert: unverändert gelassen.</translation>
    </message>
    <message>
        <source>Its previous content could not be kept.</source>
        <translation>Sein vorheriger Inhalt konnte nicht aufbewahrt werden.</translation>
    </message>
</context>
<context>
    <name>Check</name>
    <message>
        <source>Usage: veltrin check FILE...
Say whether the dates each photo carries (its Exif fields, their XMP and IPTC copies, its file time)
agree on the day it is on, and name each one that does not. Nothing is written.
Exit status: 0 when every photo&apos;s dates agree, 1 when any do not or a file cannot be read,
2 for a usage error.
</source>
        <translation>Aufruf: veltrin check DATEI...
Sagt, ob die Daten, die jedes Foto trägt (seine Exif-Felder, deren XMP- und IPTC-Kopien, seine Dateizeit),
auf den Tag passen, an dem es steht, und nennt jedes, das es nicht tut. Nichts wird geschrieben.
Exit-Status: 0, wenn die Daten jedes Fotos übereinstimmen, 1, wenn nicht oder eine Datei nicht gelesen werden kann,
2 bei einem falschen Aufruf.
</translation>
    </message>
    <message>
        <source>%s: every date says %s</source>
        <translation>%s: jedes Datum sagt %s</translation>
    </message>
    <message>
        <source>%s: %s says %s, not %s</source>
        <translation>%s: %s sagt %s, nicht %s</translation>
    </message>
    <message>
        <source>%s: %s holds no day, not %s</source>
        <translation>%s: %s enthält keinen Tag, nicht %s</translation>
    </message>
</context>
<context>
    <name>DateMark</name>
    <message>
        <source>file time</source>
        <translation>Dateizeit</translation>
    </message>
    <message>
        <source>its XMP or IPTC date taken</source>
        <translation>sein Aufnahmedatum in XMP oder IPTC</translation>
    </message>
    <message>
        <source>Its dates disagree:</source>
        <translation>Seine Daten widersprechen sich:</translation>
    </message>
    <message>
        <source>%1: no day</source>
        <translation>%1: kein Tag</translation>
    </message>
    <message>
        <source>(the photo is on %1 by %2)</source>
        <translation>(das Foto liegt nach %2 auf dem %1)</translation>
    </message>
    <message>
        <source>(the calendar shows it on %1; by %2 it is on %3)</source>
        <translation>(der Kalender zeigt es auf dem %1; nach %2 liegt es auf dem %3)</translation>
    </message>
    <message>
        <source>On %1 as well: %2</source>
        <translation>Ebenfalls auf dem %1: %2</translation>
    </message>
    <message>
        <source>Ctrl+right-click it or press the menu key to make them agree.</source>
        <translation>Strg+Rechtsklick darauf oder die Menütaste, um sie anzugleichen.</translation>
    </message>
    <message>
        <source>Right-click it or press the menu key to make them agree.</source>
        <translation>Rechtsklick darauf oder die Menütaste, um sie anzugleichen.</translation>
    </message>
</context>
<context>
    <name>DateOperation</name>
    <message>
        <source>d MMMM yyyy</source>
        <translation>d. MMMM yyyy</translation>
    </message>
    <message>
        <source>interrupted drop</source>
        <translation>unterbrochenes Ablegen</translation>
    </message>
    <message numerus="yes">
        <source>drop of %n photo(s) on %1</source>
        <translation>
            <numerusform>Ablegen von %n Foto auf den %1</numerusform>
            <numerusform>Ablegen von %n Fotos auf den %1</numerusform>
        </translation>
    </message>
    <message>
        <source>move of %1 to %2</source>
        <translation>Verschieben von %1 auf den %2</translation>
    </message>
    <message>
        <source>exact time of %1</source>
        <translation>genaue Uhrzeit von %1</translation>
    </message>
    <message>
        <source>dates made to agree in %1</source>
        <translation>angeglichene Daten von %1</translation>
    </message>
</context>
<context>
    <name>HelpPage</name>
    <message>
        <source>on</source>
        <translation>an</translation>
    </message>
    <message>
        <source>off</source>
        <translation>aus</translation>
    </message>
</context>
<context>
    <name>Program</name>
    <message>
        <source>unknown option %s (veltrin --help)</source>
        <translation>unbekannte Option %s (veltrin --help)</translation>
    </message>
    <message>
        <source>no display to open the window on (DISPLAY is not set); &apos;veltrin stamp&apos; dates photos without one</source>
        <translation>keine Anzeige, auf der sich das Fenster öffnen ließe (DISPLAY ist nicht gesetzt); „veltrin stamp“ datiert Fotos auch ohne</translation>
    </message>
    <message>
        <source>This build of veltrin has no window; use: veltrin stamp --help</source>
        <translation>Diese Fassung von veltrin wurde ohne Fenster gebaut; siehe: veltrin stamp --help</translation>
    </message>
    <message>
        <source>the window program %s is not installed beside %s; &apos;veltrin stamp&apos; dates photos without it</source>
        <translation>das Fensterprogramm %s ist nicht neben %s installiert; „veltrin stamp“ datiert Fotos auch ohne es</translation>
    </message>
    <message>
        <source>cannot start %s: %s</source>
        <translation>%s kann nicht gestartet werden: %s</translation>
    </message>
</context>
<context>
    <name>SaveError</name>
    <message>
        <source>Unable to read file.</source>
        <translation>Datei kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Unable to write file.</source>
        <translation>Datei kann nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>Unable to read file: not a regular file (a pipe, a socket or a device).</source>
        <translation>Datei kann nicht gelesen werden: keine gewöhnliche Datei (eine Pipe, ein Socket oder ein Gerät).</translation>
    </message>
    <message>
        <source>Read-only: its permissions do not let you change it.</source>
        <translation>Schreibgeschützt: Seine Zugriffsrechte erlauben Ihnen nicht, es zu ändern.</translation>
    </message>
    <message>
        <source>Has other names (hard links); no copy of it could be kept.</source>
        <translation>Hat weitere Namen (harte Links); es konnte keine Kopie davon behalten werden.</translation>
    </message>
    <message>
        <source>In use by another program.</source>
        <translation>Von einem anderen Programm belegt.</translation>
    </message>
    <message>
        <source>Stopped before this file.</source>
        <translation>Vor dieser Datei angehalten.</translation>
    </message>
    <message>
        <source>Not a photo or video Veltrin can date.</source>
        <translation>Kein Foto oder Video, das Veltrin datieren kann.</translation>
    </message>
    <message>
        <source>A kind of this format Veltrin cannot date (a BigTIFF file).</source>
        <translation>Eine Spielart dieses Formats, die Veltrin nicht datieren kann (eine BigTIFF-Datei).</translation>
    </message>
    <message>
        <source>Invalid EXIF header.</source>
        <translation>Ungültiger EXIF-Header.</translation>
    </message>
    <message>
        <source>Cannot read the picture of %1.</source>
        <translation>Das Bild von %1 lässt sich nicht lesen.</translation>
    </message>
    <message>
        <source>Nothing to do - no fields specified for update! Right-click to set options.</source>
        <translation>Nichts zu tun – keine Felder zum Aktualisieren gewählt! Ein Rechtsklick öffnet die Optionen.</translation>
    </message>
    <message>
        <source>No room for the new dates: the file&apos;s offsets cannot follow its metadata as it grows.</source>
        <translation>Kein Platz für die neuen Daten: Die Offsets der Datei können ihren wachsenden Metadaten nicht folgen.</translation>
    </message>
</context>
<context>
    <name>Stamp</name>
    <message>
        <source>Usage: veltrin stamp --date YYYY-MM-DD [--time HH:MM:SS] [--zone +HH:MM] [options] FILE...
Write the date into the Exif date fields of each JPEG file and save it.
Options default to the switches of the settings file.
</source>
        <translation>Aufruf: veltrin stamp --date YYYY-MM-DD [--time HH:MM:SS] [--zone +HH:MM] [Optionen] DATEI...
Schreibt das Datum in die Exif-Datumsfelder jeder JPEG-Datei und speichert sie.
Ohne Angabe gelten für die Optionen die Schalter der Einstellungsdatei.
</translation>
    </message>
    <message>
        <source>the day to write (1970-01-01 to 3000-12-31)</source>
        <translation>der zu schreibende Tag (1970-01-01 bis 3000-12-31)</translation>
    </message>
    <message>
        <source>write this time of day into the selected fields</source>
        <translation>diese Uhrzeit in die gewählten Felder schreiben</translation>
    </message>
    <message>
        <source>show this text</source>
        <translation>diesen Text zeigen</translation>
    </message>
    <message>
        <source>show the version</source>
        <translation>die Version zeigen</translation>
    </message>
    <message>
        <source>Each updated file is named on standard output, each failure on standard error; a folder is skipped,
and a photo named again (a link to it, another of its names) is dated once, under its first name.
Exit status: 0 when every file was updated, 1 when any was not, 2 for a usage error.
</source>
        <translation>Jede aktualisierte Datei wird auf der Standardausgabe genannt, jeder Fehler
auf der Standardfehlerausgabe; ein Ordner wird übersprungen, und ein erneut
genanntes Foto (ein Verweis darauf, ein weiterer seiner Namen) wird einmal
datiert, unter seinem ersten Namen. Exit-Status: 0, wenn jede Datei
aktualisiert wurde, 1, wenn eine nicht aktualisiert wurde, 2 bei einem
falschen Aufruf.
</translation>
    </message>
    <message>
        <source>%s needs a value</source>
        <translation>%s braucht einen Wert</translation>
    </message>
    <message>
        <source>&apos;%s&apos; is not a day between 1970-01-01 and 3000-12-31</source>
        <translation>„%s“ ist kein Tag zwischen 1970-01-01 und 3000-12-31</translation>
    </message>
    <message>
        <source>&apos;%s&apos; is not a time of day from 00:00:00 to 23:59:59</source>
        <translation>„%s“ ist keine Uhrzeit von 00:00:00 bis 23:59:59</translation>
    </message>
    <message>
        <source>unknown option &apos;%s&apos;</source>
        <translation>unbekannte Option „%s“</translation>
    </message>
    <message>
        <source>no --date given</source>
        <translation>kein --date angegeben</translation>
    </message>
    <message>
        <source>no date field selected: give --datetime, --original or --digitized</source>
        <translation>kein Datumsfeld gewählt: Geben Sie --datetime, --original oder --digitized an</translation>
    </message>
    <message>
        <source>no files given</source>
        <translation>keine Dateien angegeben</translation>
    </message>
    <message>
        <source>%s: skipped: not a JPEG file or a link to one</source>
        <translation>%s: übersprungen: weder eine JPEG-Datei noch ein Verweis auf eine</translation>
    </message>
    <message>
        <source>%s: updated (file time only: no selected date field)</source>
        <translation>%s: aktualisiert (nur die Dateizeit: kein gewähltes Datumsfeld)</translation>
    </message>
    <message>
        <source>%s: updated</source>
        <translation>%s: aktualisiert</translation>
    </message>
    <message>
        <source>%s: skipped: a folder</source>
        <translation>%s: übersprungen: ein Ordner</translation>
    </message>
    <message>
        <source>every word after it is a file, even one starting with -</source>
        <translation>jedes Wort danach ist eine Datei, auch eines, das mit - beginnt</translation>
    </message>
    <message>
        <source>the zone of the time written, in OffsetTime* and the XMP and
IPTC copies (default: the local zone on that day)</source>
        <translation>die Zeitzone der geschriebenen Uhrzeit, in OffsetTime* und den
XMP- und IPTC-Kopien (sonst: die örtliche Zeitzone an diesem Tag)</translation>
    </message>
    <message>
        <source>Usage: veltrin [FILE_OR_FOLDER...]
       veltrin stamp --date YYYY-MM-DD [--time HH:MM:SS] [--zone +HH:MM] [options] FILE...
       veltrin check FILE...
       veltrin --help | --version
Without a command the window opens, showing each photo named, and each photo directly inside a folder
named, on the day it carries. &apos;veltrin stamp --help&apos; lists the options of the command line.
</source>
        <translation>Aufruf: veltrin [DATEI_ODER_ORDNER...]
        veltrin stamp --date YYYY-MM-DD [--time HH:MM:SS] [--zone +HH:MM] [Optionen] DATEI...
        veltrin check DATEI...
        veltrin --help | --version
Ohne Befehl öffnet sich das Fenster und zeigt jedes genannte Foto und jedes Foto direkt in einem
genannten Ordner an dem Tag, den es trägt. „veltrin stamp --help“ nennt die Optionen der Befehlszeile.
</translation>
    </message>
    <message>
        <source>Usage: veltrin stamp --date YYYY-MM-DD [--time HH:MM:SS] [--zone +HH:MM] [options] FILE...
       veltrin check FILE...
       veltrin --help | --version
This build of veltrin has no window; &apos;veltrin stamp --help&apos; lists the options of the command line.
</source>
        <translation>Aufruf: veltrin stamp --date YYYY-MM-DD [--time HH:MM:SS] [--zone +HH:MM] [Optionen] DATEI...
        veltrin check DATEI...
        veltrin --help | --version
Diese Fassung von veltrin wurde ohne Fenster gebaut; „veltrin stamp --help“ nennt die Optionen der Befehlszeile.
</translation>
    </message>
    <message>
        <source>&apos;%s&apos; is not a zone from -12:00 to +14:00 such as +01:00</source>
        <translation>„%s“ ist keine Zeitzone von -12:00 bis +14:00 wie +01:00</translation>
    </message>
    <message>
        <source>same photo as %s</source>
        <translation>dasselbe Foto wie %s</translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) updated.</source>
        <translation>
            <numerusform>%n Datei aktualisiert.</numerusform>
            <numerusform>%n Dateien aktualisiert.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) updated, %1 failed.</source>
        <translation>
            <numerusform>%n Datei aktualisiert, %1 fehlgeschlagen.</numerusform>
            <numerusform>%n Dateien aktualisiert, %1 fehlgeschlagen.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) updated, %1 skipped.</source>
        <translation>
            <numerusform>%n Datei aktualisiert, %1 übersprungen.</numerusform>
            <numerusform>%n Dateien aktualisiert, %1 übersprungen.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) updated, %1 failed, %2 skipped.</source>
        <translation>
            <numerusform>%n Datei aktualisiert, %1 fehlgeschlagen, %2 übersprungen.</numerusform>
            <numerusform>%n Dateien aktualisiert, %1 fehlgeschlagen, %2 übersprungen.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>StampNote</name>
    <message>
        <source>A save of it had been cut short: it got its previous content back.</source>
        <translation>Ein Speichern davon war abgebrochen worden: Es bekam seinen vorherigen Inhalt zurück.</translation>
    </message>
    <message>
        <source>Its XMP block cannot be read: the XMP dates were left as they were.</source>
        <translation>Sein XMP-Block ist nicht lesbar: Die XMP-Datumsangaben blieben, wie sie waren.</translation>
    </message>
    <message>
        <source>Its IPTC block cannot be read: the IPTC dates were left as they were.</source>
        <translation>Sein IPTC-Block ist nicht lesbar: Die IPTC-Datumsangaben blieben, wie sie waren.</translation>
    </message>
    <message>
        <source>Its XMP block would grow too large: the XMP dates were left as they were.</source>
        <translation>Sein XMP-Block würde zu groß: Die XMP-Datumsangaben blieben, wie sie waren.</translation>
    </message>
    <message>
        <source>Its IPTC block would grow too large: the IPTC dates were left as they were.</source>
        <translation>Sein IPTC-Block würde zu groß: Die IPTC-Datumsangaben blieben, wie sie waren.</translation>
    </message>
</context>
<context>
    <name>Switches</name>
    <message>
        <source>update DATETIME</source>
        <translation>DATETIME aktualisieren</translation>
    </message>
    <message>
        <source>Update the DATETIME EXIF field.</source>
        <translation>Aktualisiert das EXIF-Feld DATETIME.</translation>
    </message>
    <message>
        <source>write DateTime</source>
        <translation>DateTime schreiben</translation>
    </message>
    <message>
        <source>Writes the day into the DateTime field, the date the photo was last changed.</source>
        <translation>Schreibt den Tag in das Feld DateTime, das Datum der letzten Änderung des Fotos.</translation>
    </message>
    <message>
        <source>update DATETIME_ORIGINAL</source>
        <translation>DATETIME_ORIGINAL aktualisieren</translation>
    </message>
    <message>
        <source>Update the DATETIME_ORIGINAL EXIF field.</source>
        <translation>Aktualisiert das EXIF-Feld DATETIME_ORIGINAL.</translation>
    </message>
    <message>
        <source>write DateTimeOriginal</source>
        <translation>DateTimeOriginal schreiben</translation>
    </message>
    <message>
        <source>Writes the day into the DateTimeOriginal field, the date the photo was taken. Most photo programs sort by this one.</source>
        <translation>Schreibt den Tag in das Feld DateTimeOriginal, das Aufnahmedatum des Fotos. Die meisten Fotoprogramme sortieren danach.</translation>
    </message>
    <message>
        <source> -&gt; insert DATETIME_ORIGINAL</source>
        <translation> -&gt; DATETIME_ORIGINAL einfügen</translation>
    </message>
    <message>
        <source>If missing, create the DATETIME_ORIGINAL tag in Exif.</source>
        <translation>Legt das Exif-Tag DATETIME_ORIGINAL an, wo es fehlt.</translation>
    </message>
    <message>
        <source>create DateTimeOriginal where it is missing</source>
        <translation>DateTimeOriginal anlegen, wo es fehlt</translation>
    </message>
    <message>
        <source>update DATETIME_DIGITIZED</source>
        <translation>DATETIME_DIGITIZED aktualisieren</translation>
    </message>
    <message>
        <source>Update the DATETIME_DIGITIZED EXIF field.</source>
        <translation>Aktualisiert das EXIF-Feld DATETIME_DIGITIZED.</translation>
    </message>
    <message>
        <source>write DateTimeDigitized</source>
        <translation>DateTimeDigitized schreiben</translation>
    </message>
    <message>
        <source>update file&apos;s TIMESTAMP</source>
        <translation>ZEITSTEMPEL der Datei aktualisieren</translation>
    </message>
    <message>
        <source>Update the file&apos;s modified timestamp.</source>
        <translation>Aktualisiert den Änderungszeitstempel der Datei.</translation>
    </message>
    <message>
        <source>set the file&apos;s modification time to the date</source>
        <translation>die Änderungszeit der Datei auf das Datum setzen</translation>
    </message>
    <message>
        <source>Sets the file&apos;s modification time to the day. Its time of day is the one written into the photo when a time was chosen (an exact time, or 12:00:00 written for an unknown time); otherwise the time of day the photo&apos;s DateTime field held, or 12:00 when it held none. Off: the file keeps its previous modification time.</source>
        <translation>Setzt die Änderungszeit der Datei auf den Tag. Ihre Uhrzeit ist die ins Foto geschriebene, wenn eine Uhrzeit gewählt wurde (eine genaue Uhrzeit oder 12:00:00, geschrieben für eine unbekannte Uhrzeit); sonst die Uhrzeit, die das Feld DateTime des Fotos enthielt, oder 12:00, wenn es keine enthielt. Aus: Die Datei behält ihre bisherige Änderungszeit.</translation>
    </message>
    <message>
        <source>Always on &amp;top</source>
        <translation>Immer im &amp;Vordergrund</translation>
    </message>
    <message>
        <source>Keep this windows above all other windows.</source>
        <translation>Hält dieses Fenster über allen anderen Fenstern.</translation>
    </message>
    <message>
        <source>Keeps the Veltrin window above all other windows, which helps when dragging from a file manager that covers it.</source>
        <translation>Hält das Veltrin-Fenster über allen anderen Fenstern; das hilft beim Ziehen aus einer Dateiverwaltung, die es verdeckt.</translation>
    </message>
    <message>
        <source>Create &amp;backup</source>
        <translation>&amp;Sicherungskopie anlegen</translation>
    </message>
    <message>
        <source>Make backup copies of original images.</source>
        <translation>Legt Sicherungskopien der Originalbilder an.</translation>
    </message>
    <message>
        <source>keep the previous file as FILE.1, FILE.2, ...</source>
        <translation>die vorherige Datei als DATEI.1, DATEI.2, ...
behalten</translation>
    </message>
    <message>
        <source>Keeps a copy of each photo as it was before Veltrin changed it, under its name with a number added: IMG_0042.jpg.1, then IMG_0042.jpg.2, and so on.</source>
        <translation>Behält eine Kopie jedes Fotos, wie es war, bevor Veltrin es änderte, unter seinem Namen mit angehängter Nummer: IMG_0042.jpg.1, dann IMG_0042.jpg.2 und so weiter.</translation>
    </message>
    <message>
        <source>Use existing Exif time (hh:mm:ss)</source>
        <translation>Vorhandene Exif-Uhrzeit verwenden (hh:mm:ss)</translation>
    </message>
    <message>
        <source>Uses existing time (hh:mm:ss) found in Exif as the time of creation of picture.</source>
        <translation>Verwendet die in Exif vorhandene Uhrzeit (hh:mm:ss) als Aufnahmezeit des Bildes.</translation>
    </message>
    <message>
        <source>keep the time of day each date field already records</source>
        <translation>die Uhrzeit behalten, die jedes Datumsfeld
schon enthält</translation>
    </message>
    <message>
        <source>Write 12:00:00 for an unknown time</source>
        <translation>12:00:00 bei unbekannter Uhrzeit schreiben</translation>
    </message>
    <message>
        <source>Write 12:00:00 for a photo whose time is unknown: most photo programs cannot read a date with a blank time.</source>
        <translation>Schreibt 12:00:00 für ein Foto mit unbekannter Uhrzeit: Die meisten Fotoprogramme können ein Datum mit leerer Uhrzeit nicht lesen.</translation>
    </message>
    <message>
        <source>write 12:00:00 where the time of day is unknown, because
most photo programs ignore a date whose time is blank</source>
        <translation>12:00:00 schreiben, wo die Uhrzeit unbekannt ist,
weil die meisten Fotoprogramme ein Datum mit
leerer Uhrzeit übergehen</translation>
    </message>
    <message>
        <source>update XMP and IPTC dates</source>
        <translation>XMP- und IPTC-Datumsangaben aktualisieren</translation>
    </message>
    <message>
        <source>Give the XMP and IPTC copies of the chosen fields the same day: many photo programs read them first.</source>
        <translation>Gibt den XMP- und IPTC-Kopien der gewählten Felder denselben Tag: Viele Fotoprogramme lesen diese zuerst.</translation>
    </message>
    <message>
        <source>write the day into the XMP and IPTC copies of the selected fields too</source>
        <translation>den Tag auch in die XMP- und IPTC-Kopien
der gewählten Felder schreiben</translation>
    </message>
    <message>
        <source>Gives the copies that XMP and IPTC keep of the chosen date fields the same day, where the photo has them (photo libraries and editors often read those first). Nothing is added where the photo has none. Off: only the Exif fields change.</source>
        <translation>Gibt den Kopien der gewählten Datumsfelder, die XMP und IPTC führen, denselben Tag, wo das Foto sie hat (Fotoverwaltungen und Bildbearbeitungen lesen oft diese zuerst). Wo das Foto keine hat, wird nichts hinzugefügt. Aus: Nur die Exif-Felder ändern sich.</translation>
    </message>
    <message>
        <source>Creates the DateTimeOriginal field in photos that lack it, as scans often do: it is the date most photo programs file a photo under. On by default. It can be chosen only while “update DATETIME_ORIGINAL” is on.</source>
        <translation>Legt das Feld DateTimeOriginal in Fotos an, denen es fehlt, wie so oft bei Scans: Nach diesem Datum ordnen die meisten Fotoprogramme ein Foto ein. Zu Beginn eingeschaltet. Wählbar nur, solange „DATETIME_ORIGINAL aktualisieren“ eingeschaltet ist.</translation>
    </message>
    <message>
        <source>Writes the day into the DateTimeDigitized field, the date the picture was stored or scanned. On by default: several photo programs file a photo under this date when it is far from DateTimeOriginal, or when a scan has no other. Turn it off to keep a scan&apos;s scanning day.</source>
        <translation>Schreibt den Tag in das Feld DateTimeDigitized, das Datum, an dem das Bild gespeichert oder gescannt wurde. Zu Beginn eingeschaltet: Mehrere Fotoprogramme ordnen ein Foto nach diesem Datum ein, wenn es weit von DateTimeOriginal entfernt ist oder ein Scan kein anderes hat. Schalten Sie es aus, um den Scantag eines Scans zu behalten.</translation>
    </message>
    <message>
        <source>Keeps the time of day the photo already records and changes only the date. Off: the date is written with 12:00:00, or without a time of day when “Write 12:00:00 for an unknown time” is off.</source>
        <translation>Behält die Uhrzeit, die das Foto schon enthält, und ändert nur das Datum. Aus: Das Datum wird mit 12:00:00 geschrieben, oder ohne Uhrzeit, wenn „12:00:00 bei unbekannter Uhrzeit schreiben“ ausgeschaltet ist.</translation>
    </message>
    <message>
        <source>Where there is no time of day to write, writes 12:00:00 instead of leaving the time blank. On by default, because most photo programs reject a date with a blank time and fall back to another date field (often the old day), to the file&apos;s time or to no date at all. Off: the Exif fields get a blank time, as the Exif standard allows for an unknown time.</source>
        <translation>Schreibt 12:00:00, wo es keine Uhrzeit zu schreiben gibt, statt die Uhrzeit leer zu lassen. Zu Beginn eingeschaltet, denn die meisten Fotoprogramme verwerfen ein Datum mit leerer Uhrzeit und greifen auf ein anderes Datumsfeld (oft den alten Tag), auf die Zeit der Datei oder auf gar kein Datum zurück. Aus: Die Exif-Felder bekommen eine leere Uhrzeit, wie der Exif-Standard sie für eine unbekannte Uhrzeit erlaubt.</translation>
    </message>
</context>
<context>
    <name>veltrin::CAppAboutDlg</name>
    <message>
        <source>About Veltrin</source>
        <translation>Über Veltrin</translation>
    </message>
    <message>
        <source>%1, version %2</source>
        <translation>%1, Version %2</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Veltrin</source>
        <translation>Veltrin</translation>
    </message>
</context>
<context>
    <name>veltrin::CMainFrame</name>
    <message>
        <source>Veltrin</source>
        <translation>Veltrin</translation>
    </message>
    <message>
        <source>The help page (veltrin.html) was found neither beside the program nor in the data folders.</source>
        <translation>Die Hilfeseite (veltrin.html) wurde weder neben dem Programm noch in den Datenordnern gefunden.</translation>
    </message>
    <message>
        <source>No program here opens web pages. The help page is:
%1</source>
        <translation>Kein Programm hier öffnet Webseiten. Die Hilfeseite ist:
%1</translation>
    </message>
    <message>
        <source>A drop is running. Stop after the photos in hand and close?</source>
        <translation>Ein Ablegen läuft. Nach den Fotos in Arbeit anhalten und schließen?</translation>
    </message>
    <message>
        <source>The settings could not be saved to %1: %2.</source>
        <translation>Die Einstellungen konnten nicht in %1 gespeichert werden: %2.</translation>
    </message>
</context>
<context>
    <name>veltrin::DateTimeDialog</name>
    <message>
        <source>Known</source>
        <translation>Bekannt</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>DateTime Properties</source>
        <translation>Datum und Uhrzeit des Fotos</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Uhrzeit</translation>
    </message>
</context>
<context>
    <name>veltrin::FrameActions</name>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>Ü&amp;ber</translation>
    </message>
    <message>
        <source>Show photos from a folder...</source>
        <translation>Fotos aus einem Ordner zeigen...</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Give the photos of the latest operation back what they held before it (Ctrl+Z).</source>
        <translation>Den Fotos des letzten Vorgangs zurückgeben, was sie davor enthielten (Strg+Z).</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>Do the latest operation undone again (Ctrl+Shift+Z).</source>
        <translation>Den zuletzt rückgängig gemachten Vorgang wiederholen (Strg+Umschalt+Z).</translation>
    </message>
    <message>
        <source>Last report...</source>
        <translation>Letzter Bericht...</translation>
    </message>
    <message>
        <source>List every file of the last batch with what became of it and why.</source>
        <translation>Jede Datei des letzten Vorgangs auflisten, mit ihrem Ergebnis und dem Grund.</translation>
    </message>
    <message>
        <source>Undo %1</source>
        <translation>Rückgängig: %1</translation>
    </message>
    <message>
        <source>Redo %1</source>
        <translation>Wiederholen: %1</translation>
    </message>
    <message>
        <source>Show every photo of a folder on the day it carries, without changing it.</source>
        <translation>Zeigt jedes Foto eines Ordners an dem Tag, den es trägt, ohne es zu ändern.</translation>
    </message>
    <message>
        <source>Display program information, version number and copyright.</source>
        <translation>Zeigt Programminformationen, Versionsnummer und Copyright an.</translation>
    </message>
    <message>
        <source>Open program help.</source>
        <translation>Öffnet die Hilfe zum Programm.</translation>
    </message>
    <message>
        <source>Show today&apos;s day on the calendar (Home).</source>
        <translation>Den heutigen Tag im Kalender zeigen (Pos1).</translation>
    </message>
    <message>
        <source>Show the calendar at a day you choose (Ctrl+G).</source>
        <translation>Den Kalender an einem Tag Ihrer Wahl zeigen (Strg+G).</translation>
    </message>
    <message>
        <source>Show today</source>
        <translation>Heute zeigen</translation>
    </message>
    <message>
        <source>Go to date...</source>
        <translation>Gehe zu Datum...</translation>
    </message>
    <message>
        <source>Photos are being dated: this waits until they are done (Esc stops them).</source>
        <translation>Fotos werden gerade datiert: Dies wartet, bis sie fertig sind (Esc hält sie an).</translation>
    </message>
</context>
<context>
    <name>veltrin::GoToDateDialog</name>
    <message>
        <source>Go to date</source>
        <translation>Gehe zu Datum</translation>
    </message>
    <message>
        <source>Type a day as %1, or pick it in the calendar below.</source>
        <translation>Geben Sie einen Tag als %1 ein oder wählen Sie ihn unten im Kalender.</translation>
    </message>
    <message>
        <source>Type a day as %1 or %2, or pick it in the calendar below.</source>
        <translation>Geben Sie einen Tag als %1 oder %2 ein oder wählen Sie ihn unten im Kalender.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a date written as shown above.</source>
        <translation>„%1“ ist kein Datum in der oben gezeigten Schreibweise.</translation>
    </message>
    <message>
        <source>%1 is not on the calendar, which runs from 1970-01-01 to 3000-12-31.</source>
        <translation>Der %1 liegt nicht im Kalender, der vom 1970-01-01 bis zum 3000-12-31 reicht.</translation>
    </message>
</context>
<context>
    <name>veltrin::HintBar</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Stop after the photo in hand (Esc)</source>
        <translation>Nach dem Foto in Arbeit anhalten (Esc)</translation>
    </message>
    <message>
        <source>Drop photos on a chosen date.</source>
        <translation>Legen Sie Fotos auf dem gewünschten Datum ab.</translation>
    </message>
    <message>
        <source>Drag with mouse, or use Shift or Ctrl with wheel or direction keys to scroll the calendar.</source>
        <translation>Ziehen Sie mit der Maus oder blättern Sie den Kalender mit Umschalt oder Strg und Mausrad oder Pfeiltasten.</translation>
    </message>
    <message>
        <source>Double-click the thumbnail to set photo&apos;s exact time.</source>
        <translation>Ein Doppelklick auf das Vorschaubild stellt die genaue Uhrzeit des Fotos ein.</translation>
    </message>
    <message>
        <source>Right-click on thumbnail to cycle, use Shift for the opposite direction.</source>
        <translation>Ein Rechtsklick auf das Vorschaubild blättert durch die Fotos, mit Umschalt in umgekehrter Richtung.</translation>
    </message>
    <message>
        <source>Drag the photo to any other date.</source>
        <translation>Ziehen Sie das Foto auf ein beliebiges anderes Datum.</translation>
    </message>
    <message>
        <source>Right-click to change settings or press F1 for help.</source>
        <translation>Ein Rechtsklick ändert die Einstellungen, F1 öffnet die Hilfe.</translation>
    </message>
    <message>
        <source>Resize window to flat horizontal shape to get linear calendar view.</source>
        <translation>Machen Sie das Fenster flach und breit, um den Kalender als durchgehende Zeile zu sehen.</translation>
    </message>
    <message>
        <source>Processing file %1 of %2.</source>
        <translation>Datei %1 von %2 wird bearbeitet.</translation>
    </message>
</context>
<context>
    <name>veltrin::PhotoController</name>
    <message numerus="yes">
        <source>The last drop was interrupted: %n photo(s) kept their old date.</source>
        <translation>
            <numerusform>Das letzte Ablegen wurde unterbrochen: %n Foto behielt sein altes Datum.</numerusform>
            <numerusform>Das letzte Ablegen wurde unterbrochen: %n Fotos behielten ihr altes Datum.</numerusform>
        </translation>
    </message>
    <message>
        <source>This drop cannot be fully undone: the previous content of some photos could not be kept.</source>
        <translation>Dieses Ablegen lässt sich nicht vollständig rückgängig machen: Der vorherige Inhalt einiger Fotos konnte nicht aufbewahrt werden.</translation>
    </message>
    <message numerus="yes">
        <source>%n photo(s) left part-written by a save that was cut short got their previous content back.</source>
        <translation>
            <numerusform>%n Foto, das ein abgebrochenes Speichern halb geschrieben hinterlassen hatte, bekam seinen vorherigen Inhalt zurück.</numerusform>
            <numerusform>%n Fotos, die ein abgebrochenes Speichern halb geschrieben hinterlassen hatte, bekamen ihren vorherigen Inhalt zurück.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n photo(s) shown, %1 unreadable.</source>
        <translation>
            <numerusform>%n Foto angezeigt, %1 nicht lesbar.</numerusform>
            <numerusform>%n Fotos angezeigt, %1 nicht lesbar.</numerusform>
        </translation>
    </message>
    <message>
        <source>Nothing to undo.</source>
        <translation>Es gibt nichts rückgängig zu machen.</translation>
    </message>
</context>
<context>
    <name>veltrin::PhotoMenu</name>
    <message>
        <source>Set exact time...</source>
        <translation>Genaue Uhrzeit einstellen...</translation>
    </message>
    <message>
        <source>Make its dates agree</source>
        <translation>Seine Daten angleichen</translation>
    </message>
    <message>
        <source>Give the photo a date and time of day of your choice (or a double-click on it).</source>
        <translation>Dem Foto ein Datum und eine Uhrzeit Ihrer Wahl geben (auch per Doppelklick darauf).</translation>
    </message>
    <message>
        <source>Write the day the photo is on into all its date fields, each keeping its time of day.</source>
        <translation>Den Tag des Fotos in alle seine Datumsfelder schreiben; jedes behält seine Uhrzeit.</translation>
    </message>
</context>
<context>
    <name>veltrin::PhotoWork</name>
    <message>
        <source>Show photos from a folder</source>
        <translation>Fotos aus einem Ordner zeigen</translation>
    </message>
    <message>
        <source>Veltrin</source>
        <translation>Veltrin</translation>
    </message>
    <message numerus="yes">
        <source>%n photo(s) got the new date before it stopped. Undo gives them back their old date.</source>
        <translation>
            <numerusform>%n Foto bekam vor dem Abbruch das neue Datum. Rückgängig gibt ihm sein altes Datum zurück.</numerusform>
            <numerusform>%n Fotos bekamen vor dem Abbruch das neue Datum. Rückgängig gibt ihnen ihr altes Datum zurück.</numerusform>
        </translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Keep the new date</source>
        <translation>Neues Datum &amp;behalten</translation>
    </message>
</context>
<context>
    <name>veltrin::ReportDialog</name>
    <message>
        <source>Copy all</source>
        <translation>Alles kopieren</translation>
    </message>
    <message>
        <source>Last report</source>
        <translation>Letzter Bericht</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Outcome</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>Reason</source>
        <translation>Grund</translation>
    </message>
</context>
</TS>
