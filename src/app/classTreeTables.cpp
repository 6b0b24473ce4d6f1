/*
 * Rebuilds the key tree from the database and reports the outcome through gAoExibir, which the
 * main window uses to show or hide its first-step panel. Each record becomes a top-level node
 * whose text is the key itself, so with such a node selected getCaptionAtual gives back a value
 * that can be looked up in the database. The details hang below it as child nodes. A refill ends
 * with nothing selected, so a caller that still needs the selected key must read it first.
 */
#include "app/classTreeTables.h"

#include <QStyle>
#include <QTreeWidget>

#include "db/DataSet.h"
#include "pix/RegraChave.h"
#include "shell/unDtmPrincipal.h"
#include "storage/Repositorios.h"

TTreeTables::TTreeTables(QTreeWidget *ATree, const TImageList *AImageList)
    : FTree(ATree), FImageList(AImageList) {}

void TTreeTables::ExibirBD() {
    // Pictures 0 and 1 are read further down without another check, so a shorter list ends here,
    // before the old nodes are cleared and without a call to gAoExibir.
    if (!FTree || !FImageList || FImageList->size() < 2)
        return;
    FTree->clear();
    // Without an open database there are no keys to show; the tree simply stays empty.
    if (!dtmPrincipal || !dtmPrincipal->fdConnection || !dtmPrincipal->fdConnection->isOpen()) {
        if (gAoExibir)
            gAoExibir(-1);
        return;
    }

    db::DataSet qry(dtmPrincipal->fdConnection);
    storage::RepositorioChaves::abrirParaArvore(qry);

    const QIcon &iconeChave = FImageList->at(0);
    const QIcon &iconeDetalhe = FImageList->at(1);
    struct Detalhe {
        const char16_t *campo;
        const char16_t *rotulo;
    };
    static constexpr Detalhe kDetalhes[] = {{u"nome", u"Nome: "},
                                            {u"tipo", u"Tipo: "},
                                            {u"cidade", u"Cidade: "},
                                            {u"descricao", u"Descrição: "}};

    // The nodes are built apart from the tree and handed over in one call, so the view takes them
    // in one step; from then on the tree owns them.
    QList<QTreeWidgetItem *> nos;
    nos.reserve(qry.recordCount());
    for (qry.first(); !qry.eof(); qry.next()) {
        const QString chave = qry.asString(QStringLiteral("chave"));
        auto *no = new QTreeWidgetItem(QStringList{chave});
        no->setIcon(0, iconeChave);
        const QString problema =
            pix::problemaChaveGuardada(chave, qry.asString(QStringLiteral("tipo")));
        if (!problema.isEmpty()) {
            const QString aviso = QStringLiteral("Esta chave não serve para receber Pix: ") +
                                  problema + QStringLiteral(" Corrija-a em \"Suas Chaves\".");
            no->setIcon(0, FTree->style()->standardIcon(QStyle::SP_MessageBoxWarning));
            no->setToolTip(0, aviso);
            no->setData(0, Qt::AccessibleDescriptionRole, aviso);
            auto *atencao =
                new QTreeWidgetItem(no, QStringList{QStringLiteral("Atenção: ") + problema});
            atencao->setIcon(0, FTree->style()->standardIcon(QStyle::SP_MessageBoxWarning));
            atencao->setToolTip(0, aviso);
        }
        for (const Detalhe &d : kDetalhes) {
            const QString valor = qry.asString(QString::fromUtf16(d.campo));
            if (valor.isEmpty())
                continue;
            auto *filho =
                new QTreeWidgetItem(no, QStringList{QString::fromUtf16(d.rotulo) + valor});
            filho->setIcon(0, iconeDetalhe);
        }
        nos << no;
    }
    FTree->addTopLevelItems(nos);
    FTree->collapseAll();
    FTree->clearSelection();
    FTree->setCurrentItem(nullptr);
    if (gAoExibir)
        gAoExibir(int(nos.size()));
}

QString TTreeTables::getCaptionAtual() {
    if (!FTree)
        return QString();
    const QList<QTreeWidgetItem *> selecionados = FTree->selectedItems();
    // With a detail line selected this is that line's text, label included, such as "Cidade:
    // Recife", and not the key.
    return selecionados.isEmpty() ? QString() : selecionados.first()->text(0);
}
