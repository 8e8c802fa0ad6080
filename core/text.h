// User-visible texts are written in English where they are used and marked with
// QT_TRANSLATE_NOOP(context, text), or QT_TRANSLATE_N_NOOP(context, text) for a text
// with plural forms (%n), so that Qt's lupdate finds them for the translation files;
// the window translates them through Qt (platform/ui_text.h), the command line through
// its Translator (core/translation.h).
// Core and the command line build without Qt, so the marker is defined here as
// Qt defines it.
#pragma once

#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif
#ifndef QT_TRANSLATE_N_NOOP
#define QT_TRANSLATE_N_NOOP(scope, x) x
#endif
