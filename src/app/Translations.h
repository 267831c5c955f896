#pragma once

class QTranslator;

// Installs the catalogue of the system's language over the English plural forms ("1 beat",
// "2 beats"), which the source texts cannot carry and every language falls back to. Returns
// whether the system's own catalogue was found.
bool installTranslations(QTranslator& language, QTranslator& englishPlurals);
