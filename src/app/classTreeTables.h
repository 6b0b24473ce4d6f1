#pragma once

#include <QIcon>
#include <QList>
#include <QString>

class QTreeWidget;

// Fills the key tree from the database and tells which node is selected. Holds references only:
// the tree and its pictures belong to the window that shows them.
class TTreeTables {
public:
    using TImageList = QList<QIcon>;

    TTreeTables(QTreeWidget *ATree, const TImageList *AImageList);

    // Refills the tree: one node per key, ordered by the key text, with its non-empty details.
    void ExibirBD();
    // Text of the selected node, or an empty string when nothing is selected.
    QString getCaptionAtual();

private:
    QTreeWidget *FTree;
    const TImageList *FImageList;
};
