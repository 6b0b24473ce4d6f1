#pragma once

#include <QIcon>
#include <QList>
#include <QString>

#include <functional>

class QTreeWidget;

// Fills the key tree from the database and tells which node is selected. Holds references only:
// the tree and its pictures belong to the window that shows them.
class TTreeTables {
public:
    using TImageList = QList<QIcon>;

    TTreeTables(QTreeWidget *ATree, const TImageList *AImageList);

    // Refills the tree: one node per key, ordered by the key text, with its non-empty details.
    // A stored key that no bank would find (pix::problemaChaveGuardada) carries a warning
    // mark, says why in its tooltip and accessible description, and in a first detail line.
    void ExibirBD();
    // Called after every refill with the number of keys shown, or -1 without a database.
    std::function<void(int chaves)> gAoExibir;
    // Text of the selected node, or an empty string when nothing is selected.
    QString getCaptionAtual();

private:
    QTreeWidget *FTree;
    const TImageList *FImageList;
};
