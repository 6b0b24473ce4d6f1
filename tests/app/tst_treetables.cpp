/*
 * Checks how TTreeTables fills a QTreeWidget from the tbchaves table. Each test starts on a fresh
 * BancoDeTeste and a two-icon image list made by init. It writes rows through the data module's
 * connection, calls ExibirBD, and then inspects the nodes, the count given to gAoExibir and the
 * text from getCaptionAtual. Rows must be written before ExibirBD, since the tests read the tree
 * straight after that call.
 */
#include <QTreeWidget>
#include <QtTest>

#include "BancoDeTeste.h"
#include "app/classTreeTables.h"
#include "db/Connection.h"
#include "shell/unDtmPrincipal.h"

namespace {

// One row for tbchaves. A null nome is stored as SQL NULL, which lets a test produce a key without
// a name node.
struct Chave {
    QString chave, tipo, nome, descricao, cidade;
};

} // namespace

class TestTreeTables : public QObject {
    Q_OBJECT

    std::unique_ptr<BancoDeTeste> banco;
    // Borrowed from banco, which owns it. It is valid only between init and cleanup.
    TdtmPrincipal *dtm = nullptr;
    TTreeTables::TImageList imagens;

    void gravar(const QList<Chave> &chaves) {
        for (const Chave &c : chaves) {
            dtm->fdConnection->scalar(
                QStringLiteral("INSERT INTO tbchaves (chave, tipo, nome, descricao, cidade) "
                               "VALUES (?1, ?2, ?3, ?4, ?5)"),
                {c.chave, c.tipo, c.nome.isNull() ? QVariant() : QVariant(c.nome), c.descricao,
                 c.cidade});
        }
    }

    // Returns the texts of the direct children in display order, so one comparison checks both
    // which details exist and their sequence.
    static QStringList filhos(const QTreeWidgetItem *no) {
        QStringList textos;
        for (int i = 0; i < no->childCount(); ++i)
            textos << no->child(i)->text(0);
        return textos;
    }

private slots:
    void init() {
        banco = std::make_unique<BancoDeTeste>();
        dtm = banco->dtm.get();
        QPixmap pm(16, 16);
        pm.fill(Qt::red);
        // Two separately built icons have different cacheKey values even though they share a
        // pixmap, so a test can tell which one a node received.
        imagens = {QIcon(pm), QIcon(pm)};
    }

    void cleanup() {
        // Cleared before the owner is destroyed, so no dangling pointer is left between tests.
        dtm = nullptr;
        banco.reset();
    }

    // A stored key no bank would find is marked, says why, and keeps its text (the tree's
    // caption is what locates the key).
    void chaveRuimEMarcada() {
        gravar({{QStringLiteral("+555511987654321"), QStringLiteral("TELEFONE"),
                 QStringLiteral("Ana"), QString(), QString()},
                {QStringLiteral("a@b.com"), QStringLiteral("EMAIL"), QStringLiteral("Bia"),
                 QString(), QString()}});
        QTreeWidget tree;
        TTreeTables gTree(&tree, &imagens);
        QList<int> exibidas;
        gTree.gAoExibir = [&](int n) { exibidas << n; };
        gTree.ExibirBD();
        // Comparing the whole list proves one call with the total 2. A call per row would give
        // more entries.
        QCOMPARE(exibidas, QList<int>{2});

        // The phone comes first because '+' sorts before 'a', so index 0 is the bad key and index
        // 1 the good one.
        const QTreeWidgetItem *ruim = tree.topLevelItem(0);
        const QTreeWidgetItem *boa = tree.topLevelItem(1);
        QCOMPARE(ruim->text(0), QStringLiteral("+555511987654321"));
        const QString dica = ruim->toolTip(0);
        QVERIFY2(dica.contains(QStringLiteral("não serve para receber Pix")), qPrintable(dica));
        QCOMPARE(ruim->data(0, Qt::AccessibleDescriptionRole).toString(), dica);
        QVERIFY(ruim->icon(0).cacheKey() != imagens.at(0).cacheKey());
        QVERIFY2(ruim->child(0)->text(0).startsWith(QStringLiteral("Atenção: ")),
                 qPrintable(ruim->child(0)->text(0)));
        QVERIFY(boa->toolTip(0).isEmpty());
        // A copied QIcon keeps its cacheKey, so equality means the good key shows the list's first
        // icon itself.
        QCOMPARE(boa->icon(0).cacheKey(), imagens.at(0).cacheKey());
        QCOMPARE(filhos(boa),
                 (QStringList{QStringLiteral("Nome: Bia"), QStringLiteral("Tipo: EMAIL")}));

        tree.setCurrentItem(tree.topLevelItem(0));
        QCOMPARE(gTree.getCaptionAtual(), QStringLiteral("+555511987654321"));
    }

    void semChavesAvisaQuemMostra() {
        QTreeWidget tree;
        TTreeTables gTree(&tree, &imagens);
        QList<int> exibidas;
        gTree.gAoExibir = [&](int n) { exibidas << n; };
        gTree.ExibirBD();
        // An empty table still has to notify the listener, with 0. An empty list here would mean
        // that the callback never ran.
        QCOMPARE(exibidas, QList<int>{0});
    }

    void preencheOrdenadoPorChaveComDetalhesNaoVazios() {
        // Ordered by the key text, not by name; details only where a value exists, in the
        // order name, type, city, description.
        gravar({{QStringLiteral("zeca@exemplo.com"), QStringLiteral("EMAIL"), QStringLiteral("Ana"),
                 QString(), QString()},
                {QStringLiteral("+5511999998888"), QStringLiteral("TELEFONE"),
                 QStringLiteral("Zuleica"), QStringLiteral("Loja"), QStringLiteral("São Paulo")},
                {QStringLiteral("12345678909"), QStringLiteral("CPF"), QString(), QString(),
                 QStringLiteral("Recife")}});

        QTreeWidget tree;
        TTreeTables gTree(&tree, &imagens);
        gTree.ExibirBD();

        QCOMPARE(tree.topLevelItemCount(), 3);
        QCOMPARE(tree.topLevelItem(0)->text(0), QStringLiteral("+5511999998888"));
        QCOMPARE(tree.topLevelItem(1)->text(0), QStringLiteral("12345678909"));
        QCOMPARE(tree.topLevelItem(2)->text(0), QStringLiteral("zeca@exemplo.com"));

        QCOMPARE(
            filhos(tree.topLevelItem(0)),
            (QStringList{QStringLiteral("Nome: Zuleica"), QStringLiteral("Tipo: TELEFONE"),
                         QStringLiteral("Cidade: São Paulo"), QStringLiteral("Descrição: Loja")}));
        // The null name leaves no "Nome:" node, so the type becomes the first child.
        QCOMPARE(filhos(tree.topLevelItem(1)),
                 (QStringList{QStringLiteral("Tipo: CPF"), QStringLiteral("Cidade: Recife")}));
        QCOMPARE(filhos(tree.topLevelItem(2)),
                 (QStringList{QStringLiteral("Nome: Ana"), QStringLiteral("Tipo: EMAIL")}));

        for (int i = 0; i < tree.topLevelItemCount(); ++i) {
            QVERIFY(!tree.topLevelItem(i)->isExpanded());
            QVERIFY(!tree.topLevelItem(i)->icon(0).isNull());
            QVERIFY(!tree.topLevelItem(i)->child(0)->icon(0).isNull());
        }
        QVERIFY(tree.selectedItems().isEmpty());
        QCOMPARE(gTree.getCaptionAtual(), QString());
    }

    void recarregarSubstituiOsNos() {
        gravar({{QStringLiteral("a@b.com"), QStringLiteral("EMAIL"), QStringLiteral("A"), QString(),
                 QString()}});
        QTreeWidget tree;
        TTreeTables gTree(&tree, &imagens);
        gTree.ExibirBD();
        tree.topLevelItem(0)->setSelected(true);
        QCOMPARE(gTree.getCaptionAtual(), QStringLiteral("a@b.com"));

        // The old row is replaced by two others. If a reload appended instead of clearing, the
        // tree would hold three nodes, not two.
        dtm->fdConnection->exec(QStringLiteral("DELETE FROM tbchaves"));
        gravar(
            {{QStringLiteral("c@d.com"), QStringLiteral("EMAIL"), QString(), QString(), QString()},
             {QStringLiteral("e@f.com"), QStringLiteral("EMAIL"), QString(), QString(),
              QString()}});
        gTree.ExibirBD();
        QCOMPARE(tree.topLevelItemCount(), 2);
        QCOMPARE(tree.topLevelItem(0)->text(0), QStringLiteral("c@d.com"));
        QVERIFY(tree.selectedItems().isEmpty());

        // A selected detail node answers with its own text.
        tree.topLevelItem(1)->child(0)->setSelected(true);
        QCOMPARE(gTree.getCaptionAtual(), QStringLiteral("Tipo: EMAIL"));
    }

    void semArvoreOuSemImagensNaoFazNada() {
        gravar({{QStringLiteral("a@b.com"), QStringLiteral("EMAIL"), QString(), QString(),
                 QString()}});
        QTreeWidget tree;
        // This node stands for earlier content. Without an image list, ExibirBD must return before
        // it clears the tree, or "antigo" would vanish.
        tree.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("antigo")}));
        TTreeTables semImagens(&tree, nullptr);
        semImagens.ExibirBD();
        QCOMPARE(tree.topLevelItemCount(), 1);
        QCOMPARE(tree.topLevelItem(0)->text(0), QStringLiteral("antigo"));

        TTreeTables semArvore(nullptr, &imagens);
        semArvore.ExibirBD();
        // With no tree there is no selection to read, so the caption is empty.
        QCOMPARE(semArvore.getCaptionAtual(), QString());
    }
};

QTEST_MAIN(TestTreeTables)
#include "tst_treetables.moc"
