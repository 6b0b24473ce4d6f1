#pragma once

#include <QList>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;

// Keyboard letters for menus: Alt+letter opens an entry of the menu bar, the letter alone
// picks an item of an open menu. The captions stay as written (in the forms or as the caption
// table gives them); the letter is chosen when the menu is built, so a caption that changes
// never loses its letter or takes another entry's.
namespace mnemonicos {

// `legenda` with "&" before its letter: the first letter of a word of three or more letters
// that is not in `usadas`, else the first such letter of any word, else the caption as it is.
// Only A-Z and digits are chosen (an accented letter counts as its base letter, "Opções" takes
// "O"), since they are the keys every layout types with Alt. Captions are in Qt's form ("&&"
// is a literal "&"); one that already names its letter keeps it. The chosen letter, upper
// case, is added to `usadas`.
QString comLetra(const QString &legenda, QString &usadas);

// Every action of the bar (the titles of its menus too) and, menu by menu, the items of each
// of its menus, recursively, get their letter, distinct within their own menu.
void atribuir(QMenuBar *barra);
void atribuir(QMenu *menu);

} // namespace mnemonicos
