// Readable failure messages for Qt values.
#pragma once

#include <QString>

#include <ostream>

// Found by argument-dependent lookup: QString lives in the global namespace.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
