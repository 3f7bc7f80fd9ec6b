// Qt's own texts (the file dialog, its question before replacing a file, the
// standard buttons) in the user's language, as every Qt program has them.
// The player's own texts are its fixed ones.
#pragma once

class QCoreApplication;

void LoadQtTranslations(QCoreApplication* app);
