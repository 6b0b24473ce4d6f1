/*
 * Takes a bank statement from the chosen file to invoices marked as paid. The file is read as OFX
 * or CSV, its credits are matched against invoices by TConciliador, and the result is shown in a
 * table where the user ticks rows and picks invoices. FOrdem maps a table row to an item of
 * FConciliacao, while FEscolha holds the chosen candidate by item, not by row; mostrar() rebuilds
 * both, so it has to run whenever FConciliacao is replaced. Confirming hands the ticked rows to
 * TImportacaoExtrato::registrar and then matches the same statement again, without rereading the
 * file.
 */
#include "statements/unFrmImportarExtrato.h"

#include "db/Connection.h"
#include "db/DataSet.h"
#include "platform/Arquivos.h"
#include "shell/GuardaHandler.h"
#include "shell/Servicos.h"
#include "shell/classMemoLog.h"
#include "shell/unDtmPrincipal.h"
#include "shell/unFrmMsg.h"
#include "statements/classImportacaoExtrato.h"
#include "statements/classLeitorOfx.h"
#include "statements/unFrmColunasExtrato.h"
#include "widgets/JanelaAberta.h"
#include "widgets/LembrarFoco.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTableWidgetItem>

#include <algorithm>
#include <exception>

// A QPointer becomes null by itself when the window is deleted, which closing it does, so this
// does not dangle.
QPointer<TfrmImportarExtrato> frmImportarExtrato;

namespace {

// The order must match the header labels set in the constructor; colTotal is the number of columns
// and has to stay last.
enum Coluna { colMarcar, colData, colValor, colDescricao, colFatura, colSituacao, colTotal };

// A statement is a few hundred kilobytes at most; anything this large is some other file.
constexpr qint64 kMaiorArquivo = 50LL * 1024 * 1024;

QString escolherPorDialogo(QWidget *parent) {
    LembrarFoco lembrar;
    // Statements are downloaded from the bank's site.
    QString pasta = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // writableLocation() may return an empty string or a folder that does not exist, and then the
    // dialog starts in the home folder.
    if (pasta.isEmpty() || !QDir(pasta).exists())
        pasta = QDir::homePath();
    // Both letter cases are listed because name filters can be case-sensitive on some platforms.
    QFileDialog dlg(parent, QStringLiteral("Importar extrato"), pasta,
                    QStringLiteral("Extratos bancários (*.ofx *.csv *.OFX *.CSV);;"
                                   "Todos os arquivos (*)"));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().constFirst();
}

// Null until the data module exists. A non-null result does not mean an open connection, so
// importarArquivo() and confirmar() also test isOpen().
db::Connection *conexao() {
    return dtmPrincipal ? dtmPrincipal->fdConnection : nullptr;
}

// A blank identifier falls back to the record number: id 42 gives "nº 42".
QString identificadorDaFatura(const TFaturaAberta &f) {
    return f.identificador.trimmed().isEmpty() ? QStringLiteral("nº %1").arg(f.id)
                                               : f.identificador.trimmed();
}

QString nomeDaFatura(const TFaturaAberta &f) {
    const QString id = identificadorDaFatura(f);
    return f.cliente.trimmed().isEmpty() ? id : id + QStringLiteral(" — ") + f.cliente.trimmed();
}

// An invoice among those offered for a credit: its due date and amount tell apart two
// invoices of one customer.
QString opcaoDeFatura(const TFaturaAberta &f) {
    QString texto = nomeDaFatura(f);
    if (f.vencimento.isValid())
        texto +=
            QStringLiteral(" — vence em ") + f.vencimento.toString(QStringLiteral("dd/MM/yyyy"));
    return texto + QStringLiteral(" — ") + textoCentavos(f.centavos);
}

// "fatura 7py encontrada, valor diferente (R$ 75,00)": the invoice the text names, with the
// amount it asks for.
QString valorDiferente(const TItemConciliacao &item) {
    // With one candidate the amount fits in the cell; with several only the identifiers are
    // joined, and the amounts are left to the options of cmbFatura.
    if (item.candidatas.size() == 1) {
        const TFaturaAberta &f = item.candidatas.constFirst();
        return QStringLiteral("fatura %1 encontrada, valor diferente (%2)")
            .arg(identificadorDaFatura(f), textoCentavos(f.centavos));
    }
    QStringList nomes;
    for (const TFaturaAberta &f : item.candidatas)
        nomes << identificadorDaFatura(f);
    return QStringLiteral("faturas %1 encontradas, valor diferente").arg(nomes.join(u", "));
}

// Zero takes the plural form: 0 gives "0 créditos", 1 gives "1 crédito".
QString plural(int n, const QString &um, const QString &varios) {
    return QString::number(n) + u' ' + (n == 1 ? um : varios);
}

// Rank used by mostrar() to sort the table, lowest on top, so rows that can be confirmed come
// before those that cannot. There is no default label, which lets compilers warn when a new
// situation is not ranked.
int ordemDaSituacao(TSituacao s) {
    switch (s) {
    case TSituacao::Conciliado:
        return 0;
    case TSituacao::AConferir:
        return 1;
    case TSituacao::ValorDiferente:
        return 2;
    case TSituacao::SemCorrespondencia:
        return 3;
    case TSituacao::JaImportado:
        return 4;
    }
    return 5;
}

// The default is an invalid QColor, which mostrarLinha() takes as "leave the background alone".
QColor corDaSituacao(TSituacao s) {
    switch (s) {
    case TSituacao::Conciliado:
        return QColor(198, 239, 206);
    case TSituacao::AConferir:
    case TSituacao::ValorDiferente:
        return QColor(255, 235, 156);
    default:
        return {};
    }
}

QString motivo(const TItemConciliacao &item) {
    switch (item.situacao) {
    case TSituacao::Conciliado:
        return QStringLiteral("O valor e o identificador da fatura conferem.");
    case TSituacao::AConferir:
        // From here on the situation has to be told from the candidates: more than one means the
        // user must pick, and a single one is explained by whether its identifier appears in the
        // description.
        if (item.candidatas.size() > 1)
            return QStringLiteral("%1 faturas em aberto conferem com este crédito: escolha qual "
                                  "foi paga.")
                .arg(item.candidatas.size());
        // With the identifier present and a single candidate, the remaining reason for doubt is
        // another credit that matches the same invoice. constFirst() needs the list not to be
        // empty, so an item in this situation must carry at least one candidate.
        if (TConciliador::contemPalavra(item.lancamento.descricao,
                                        item.candidatas.constFirst().identificador.trimmed()))
            return QStringLiteral("Outro crédito deste extrato também corresponde a esta fatura.");
        return QStringLiteral("O valor confere, mas o identificador da fatura não aparece no "
                              "extrato.");
    case TSituacao::ValorDiferente:
        return QStringLiteral("O extrato cita %1, mas o valor do crédito é outro. Se o crédito "
                              "pagou a fatura, escolha-a e marque a linha.")
            .arg(item.candidatas.size() == 1 ? QStringLiteral("a fatura")
                                             : QStringLiteral("as faturas"));
    case TSituacao::SemCorrespondencia:
        if (!item.lancamento.valorExato.isEmpty())
            return QStringLiteral("O valor tem frações de centavo: não é o de uma fatura.");
        return QStringLiteral("Nenhuma fatura em aberto tem este valor.");
    case TSituacao::JaImportado:
        return QStringLiteral("Este crédito já foi importado antes.");
    }
    return {};
}

} // namespace

// The file picker is a replaceable value, with the dialog above as its default; importar() treats
// an unset picker like a cancelled one.
TfrmImportarExtrato::EscolherArquivo TfrmImportarExtrato::escolherArquivoExtrato =
    escolherPorDialogo;

// -------------------------------------------------------------------------------------------
// Reading

std::optional<TfrmImportarExtrato::Leitura> TfrmImportarExtrato::ler(QWidget *parent,
                                                                     const QString &caminho) {
    const QFileInfo info(caminho);
    const QString arquivo = info.fileName();
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        throw ErroExtrato(arquivo, 0,
                          QStringLiteral("o arquivo não pôde ser aberto (%1).")
                              .arg(platform::motivoDaFalhaAoLer(caminho)));
    // Tested before readAll() so that an oversized file is not loaded into memory. The limit
    // itself, 52,428,800 bytes, is still accepted.
    if (f.size() > kMaiorArquivo)
        throw ErroExtrato(arquivo, 0,
                          QStringLiteral("o arquivo tem mais de 50 MB; não parece um extrato."));
    const QByteArray conteudo = f.readAll();
    // readAll() reports no failure of its own and may return just part of the file, so error() has
    // to be asked before the content is used.
    if (f.error() != QFileDevice::NoError)
        throw ErroExtrato(arquivo, 0,
                          QStringLiteral("o arquivo não pôde ser lido (%1).")
                              .arg(platform::motivoDaFalhaAoLer(caminho)));

    Leitura l;
    l.caminho = caminho;
    const QString extensao = info.suffix().toLower();
    // The extension decides first: ofx and qfx go to the OFX reader whatever they contain, and csv
    // goes to the CSV reader. For another extension, such as txt, the content decides, and what
    // does not look like OFX is read as CSV.
    const bool ofx = extensao == u"ofx" || extensao == u"qfx" ||
                     (extensao != u"csv" && TLeitorOfx::pareceOfx(conteudo));
    if (ofx) {
        l.extrato = TLeitorOfx::ler(conteudo, arquivo);
        return l;
    }

    l.csv = true;
    // The decoded text and the layout stay in the Leitura so that btnColunasClick() can read the
    // statement again with other columns without opening the file.
    l.textoCsv = TLeitorCsv::decodificar(conteudo);
    l.layout = TLeitorCsv::examinar(l.textoCsv, arquivo);
    const std::optional<TColunasCsv> salvas = TColunasSalvas::buscar(l.layout);
    // A saved choice for this layout is used without asking. Otherwise the dialog opens with five
    // sample lines and the suggested columns, and cancelling it ends the import with nothing
    // saved.
    if (salvas) {
        l.colunas = *salvas;
    } else {
        const std::optional<TColunasCsv> escolha = TfrmColunasExtrato::perguntar(
            parent, l.layout, TLeitorCsv::amostra(l.textoCsv, l.layout, 5),
            TLeitorCsv::sugerir(l.layout), true);
        if (!escolha)
            return std::nullopt;
        l.colunas = *escolha;
    }
    l.extrato = TLeitorCsv::ler(l.textoCsv, l.layout, l.colunas, arquivo);
    // Tells whether the columns in use differ from what is stored. It starts true when nothing was
    // stored and also becomes true when the loop below replaces a saved choice.
    bool nova = !salvas;
    // An amount column with no amount in it (a card bill's column in dollars, all zeros) is
    // the wrong one, saved or not: the columns are asked for rather than an empty preview
    // shown as if the file held nothing.
    while (l.extrato.lancamentos.isEmpty() && l.extrato.linhasComData > 0) {
        // The loop ends when a choice yields entries or the user cancels. A file without any dated
        // line does not enter it, since other columns of amounts would not explain that; the
        // caller then reports that there are no credits.
        const std::optional<TColunasCsv> escolha = TfrmColunasExtrato::perguntar(
            parent, l.layout, TLeitorCsv::amostra(l.textoCsv, l.layout, 5), l.colunas, false,
            QStringLiteral("A coluna do valor escolhida não tem nenhum valor diferente de zero "
                           "neste arquivo. Escolha a coluna com os valores em reais."));
        if (!escolha)
            return std::nullopt;
        l.colunas = *escolha;
        l.extrato = TLeitorCsv::ler(l.textoCsv, l.layout, l.colunas, arquivo);
        nova = true;
    }
    // Kept only once it has read the file: a wrong choice is asked again next time.
    if (nova)
        TColunasSalvas::salvar(l.layout, l.colunas);
    return l;
}

TfrmImportarExtrato *TfrmImportarExtrato::importar(QWidget *dono) {
    // An empty path is how the picker reports a cancelled choice, so nothing is said to the user.
    const QString caminho = escolherArquivoExtrato ? escolherArquivoExtrato(dono) : QString();
    if (caminho.isEmpty())
        return nullptr;
    return importarArquivo(dono, caminho);
}

// Returns the new window, or null when none was opened. Failures end in a message here rather than
// reaching the caller; the std::exception handler comes last because a base handler placed earlier
// would also take the exceptions derived from it.
TfrmImportarExtrato *TfrmImportarExtrato::importarArquivo(QWidget *dono, const QString &caminho) {
    try {
        db::Connection *c = conexao();
        // Tested before reading, so the user is not asked about columns for a statement that could
        // not be matched anyway.
        if (!c || !c->isOpen()) {
            mostrarErro(QStringLiteral("O banco de dados ainda não foi aberto. Tente de novo em "
                                       "instantes."));
            return nullptr;
        }
        std::optional<Leitura> l = ler(dono, caminho);
        if (!l)
            return nullptr;
        if (l->extrato.creditos() == 0) {
            mostrarInformacao(QStringLiteral("O extrato \"%1\" não tem créditos para conferir "
                                             "com as faturas.")
                                  .arg(l->extrato.arquivo));
            return nullptr;
        }
        TConciliacao conciliacao = TConciliador::conciliar(l->extrato, c);
        // The name and the count are copied now because the next statement that builds the window
        // moves the Leitura away, and the log line still needs both.
        const QString arquivo = l->extrato.arquivo;
        const int creditos = l->extrato.creditos();
        // The window shows itself from its constructor and deletes itself when closed, so the
        // caller must not delete it, and a kept plain pointer would dangle after closing.
        auto *janela = new TfrmImportarExtrato(dono, std::move(*l), std::move(conciliacao));
        servicos::logAdd(lcInfo, QStringLiteral("Extrato %1 lido: %2")
                                     .arg(arquivo, plural(creditos, QStringLiteral("crédito"),
                                                          QStringLiteral("créditos"))));
        return janela;
    } catch (const ErroExtrato &e) {
        mostrarErro(e.mensagem());
    } catch (const db::Error &e) {
        mostrarErro(e.message(), e.detalhe());
    } catch (const std::exception &e) {
        mostrarErro(QString::fromUtf8(e.what()));
    }
    return nullptr;
}

// -------------------------------------------------------------------------------------------
// The window

TfrmImportarExtrato::TfrmImportarExtrato(QWidget *dono, Leitura leitura, TConciliacao conciliacao)
    : QWidget(dono, Qt::Window), FLeitura(std::move(leitura)),
      FConciliacao(std::move(conciliacao)) {
    setupUi(this);
    // Every close() of this window, by the button, Escape or the title bar, therefore ends in its
    // deletion.
    setAttribute(Qt::WA_DeleteOnClose);
    frmImportarExtrato = this;

    tblLancamentos->setColumnCount(colTotal);
    tblLancamentos->setHorizontalHeaderLabels(
        {QStringLiteral("Marcar"), QStringLiteral("Data"), QStringLiteral("Valor"),
         QStringLiteral("Descrição"), QStringLiteral("Fatura"), QStringLiteral("Situação")});
    QHeaderView *titulos = tblLancamentos->horizontalHeader();
    titulos->setSectionResizeMode(QHeaderView::Interactive);
    // Has to come after the call for all sections, which would otherwise set this column back to
    // Interactive. The description takes the width the other columns leave.
    titulos->setSectionResizeMode(colDescricao, QHeaderView::Stretch);
    tblLancamentos->setColumnWidth(colMarcar, 60);
    tblLancamentos->setColumnWidth(colData, 85);
    tblLancamentos->setColumnWidth(colValor, 105);
    tblLancamentos->setColumnWidth(colFatura, 230);
    tblLancamentos->setColumnWidth(colSituacao, 150);
    tblLancamentos->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The table has the focus and would handle Space itself, so eventFilter() has to see the key
    // before it does.
    tblLancamentos->installEventFilter(this);

    lbArquivo->setText(QStringLiteral("Arquivo: ") + FLeitura.extrato.arquivo);
    lbArquivo->setToolTip(QDir::toNativeSeparators(FLeitura.caminho));
    btnColunas->setVisible(FLeitura.csv);

    connect(btnConfirmar, &QPushButton::clicked, this, &TfrmImportarExtrato::btnConfirmarClick);
    connect(btnFechar, &QPushButton::clicked, this, &TfrmImportarExtrato::btnFecharClick);
    connect(btnColunas, &QPushButton::clicked, this, &TfrmImportarExtrato::btnColunasClick);
    // activated() is emitted for a choice made by the user, not for changes made by code, so
    // refilling the combo does not count as picking an invoice.
    connect(cmbFatura, &QComboBox::activated, this, &TfrmImportarExtrato::cmbFaturaChange);
    connect(tblLancamentos, &QTableWidget::currentCellChanged, this,
            &TfrmImportarExtrato::tblLancamentosRowChange);

    mostrar();
    mostrarJanelaAberta(this, dono);
}

TfrmImportarExtrato::~TfrmImportarExtrato() = default;

// Goes from the visible row to the item through FOrdem: with FOrdem {2, 0, 1}, row 0 shows item 2.
// The row must exist, since at() does not accept an index out of range.
const TItemConciliacao &TfrmImportarExtrato::itemDaLinha(int linha) const {
    return FConciliacao.itens.at(FOrdem.at(linha));
}

// The result is an index into the item's candidatas, or -1 while no invoice is chosen.
int TfrmImportarExtrato::escolhaDaLinha(int linha) const {
    return FEscolha.at(FOrdem.at(linha));
}

QString TfrmImportarExtrato::palavraSituacao(TSituacao situacao) {
    switch (situacao) {
    case TSituacao::Conciliado:
        return QStringLiteral("conciliado");
    case TSituacao::AConferir:
        return QStringLiteral("a conferir");
    case TSituacao::ValorDiferente:
        return QStringLiteral("valor diferente");
    case TSituacao::SemCorrespondencia:
        return QStringLiteral("sem correspondência");
    case TSituacao::JaImportado:
        return QStringLiteral("já importado");
    }
    return {};
}

// Rebuilds the whole table from FConciliacao. Ticks and invoice choices made by the user are
// dropped and go back to their defaults.
void TfrmImportarExtrato::mostrar() {
    const QList<TItemConciliacao> &itens = FConciliacao.itens;
    FOrdem.clear();
    FEscolha.clear();
    for (int i = 0; i < itens.size(); ++i) {
        FOrdem << i;
        // Only a single candidate is taken for the user; among several, the user picks.
        FEscolha << (itens[i].candidatas.size() == 1 ? 0 : -1);
    }
    // Only the row order is sorted; the items and FEscolha keep their positions. Ranks 3, 0, 1, 0
    // for items 0 to 3 give FOrdem {1, 3, 2, 0}: being stable, the sort keeps items 1 and 3 in
    // their original order.
    std::stable_sort(FOrdem.begin(), FOrdem.end(), [&itens](int a, int b) {
        return ordemDaSituacao(itens[a].situacao) < ordemDaSituacao(itens[b].situacao);
    });

    // Holds back currentCellChanged until the function returns, so the combo is not refilled from
    // a half-built table. That is why mostrarEscolhas() is called explicitly at the end.
    const QSignalBlocker bloqueio(tblLancamentos);
    // Deletes the old cells, and with them their check states, so mostrarLinha() sets the default
    // ticks again.
    tblLancamentos->clearContents();
    tblLancamentos->setRowCount(int(FOrdem.size()));
    for (int linha = 0; linha < FOrdem.size(); ++linha)
        mostrarLinha(linha);
    // "fatura 7py encontrada, valor diferente (R$ 80,00)" is read whole, not cut.
    tblLancamentos->resizeColumnToContents(colSituacao);
    // Fits the content within limits: a width of 90 becomes 150 and one of 500 becomes 380,
    // leaving room for the description.
    tblLancamentos->setColumnWidth(colSituacao,
                                   std::clamp(tblLancamentos->columnWidth(colSituacao), 150, 380));

    // Ignored debits and balance lines are counted apart from the credits. They and the differing
    // amounts are mentioned only when there are some, while the other counts appear even at zero,
    // as in "3 créditos: 2 conciliados, 1 a conferir, 0 sem correspondência, 0 já importados."
    const int debitos = FConciliacao.debitosIgnorados;
    const int diferentes = FConciliacao.contar(TSituacao::ValorDiferente);
    QString resumo =
        plural(int(itens.size()), QStringLiteral("crédito"), QStringLiteral("créditos")) +
        QStringLiteral(": ") +
        plural(FConciliacao.contar(TSituacao::Conciliado), QStringLiteral("conciliado"),
               QStringLiteral("conciliados")) +
        QStringLiteral(", %1 a conferir, ").arg(FConciliacao.contar(TSituacao::AConferir)) +
        (diferentes > 0 ? QStringLiteral("%1 com valor diferente, ").arg(diferentes) : QString()) +
        QStringLiteral("%1 sem correspondência, ")
            .arg(FConciliacao.contar(TSituacao::SemCorrespondencia)) +
        plural(FConciliacao.contar(TSituacao::JaImportado), QStringLiteral("já importado"),
               QStringLiteral("já importados")) +
        u'.';
    if (debitos > 0)
        resumo += u' ' +
                  plural(debitos, QStringLiteral("débito ignorado"),
                         QStringLiteral("débitos ignorados")) +
                  u'.';
    if (const int saldos = FLeitura.extrato.saldosIgnorados; saldos > 0)
        resumo += u' ' +
                  plural(saldos, QStringLiteral("linha de saldo deixada de fora"),
                         QStringLiteral("linhas de saldo deixadas de fora")) +
                  u'.';
    lbResumo->setText(resumo);

    if (tblLancamentos->rowCount() > 0)
        tblLancamentos->setCurrentCell(0, colMarcar);
    mostrarEscolhas();
}

// Serves both to fill a new row and to redraw one after its invoice changes, so it reuses existing
// cells and must keep the user's tick.
void TfrmImportarExtrato::mostrarLinha(int linha) {
    const int indice = FOrdem.at(linha);
    const TItemConciliacao &item = FConciliacao.itens.at(indice);
    const TLancamento &l = item.lancamento;
    const int escolha = FEscolha.at(indice);
    // Rows in the other situations get no check box, and confirmar() skips rows without one, so
    // they cannot be confirmed.
    const bool marcavel = item.situacao == TSituacao::Conciliado ||
                          item.situacao == TSituacao::AConferir ||
                          item.situacao == TSituacao::ValorDiferente;

    auto celula = [&](int coluna, const QString &texto) {
        QTableWidgetItem *c = tblLancamentos->item(linha, coluna);
        if (!c) {
            c = new QTableWidgetItem;
            tblLancamentos->setItem(linha, coluna, c);
        }
        c->setText(texto);
        // Replaces all the flags, which makes the cell read-only and also takes away its check
        // box; the first column therefore gets its flags again after this call.
        c->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        c->setToolTip(motivo(item));
        if (!marcavel)
            c->setForeground(QColor(120, 120, 120));
        return c;
    };

    QTableWidgetItem *marcar = celula(colMarcar, QString());
    if (marcavel) {
        marcar->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // No check state yet means a new cell, and only a reconciled credit starts ticked. On a
        // redraw the state is already there and is left as the user set it.
        if (marcar->data(Qt::CheckStateRole).isNull())
            marcar->setCheckState(item.situacao == TSituacao::Conciliado ? Qt::Checked
                                                                         : Qt::Unchecked);
    }
    celula(colData, l.data.toString(QStringLiteral("dd/MM/yyyy")));
    celula(colValor, textoValor(l))->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    celula(colDescricao, l.descricao);
    QString fatura;
    // A chosen invoice is named; with several candidates and no choice, only their number is
    // shown, as in "3 faturas possíveis".
    if (escolha >= 0)
        fatura = nomeDaFatura(item.candidatas.at(escolha));
    else if (item.candidatas.size() > 1)
        fatura = QStringLiteral("%1 faturas possíveis").arg(item.candidatas.size());
    celula(colFatura, fatura);
    QTableWidgetItem *situacao = celula(colSituacao, item.situacao == TSituacao::ValorDiferente
                                                         ? valorDiferente(item)
                                                         : palavraSituacao(item.situacao));
    const QColor fundo = corDaSituacao(item.situacao);
    if (fundo.isValid())
        situacao->setBackground(fundo);
}

void TfrmImportarExtrato::mostrarEscolhas() {
    const QSignalBlocker bloqueio(cmbFatura);
    cmbFatura->clear();
    const int linha = tblLancamentos->currentRow();
    // currentRow() is -1 when the table has no current cell, for instance when it is empty.
    if (linha < 0 || linha >= FOrdem.size()) {
        cmbFatura->setEnabled(false);
        return;
    }
    const TItemConciliacao &item = itemDaLinha(linha);
    // An invoice the text names with another amount is linked by hand only, so it is always
    // a choice (and choosing none undoes it).
    const bool escolher = (item.situacao == TSituacao::AConferir && item.candidatas.size() > 1) ||
                          item.situacao == TSituacao::ValorDiferente;
    if (escolher)
        cmbFatura->addItem(QStringLiteral("(escolha a fatura)"), -1);
    for (int i = 0; i < item.candidatas.size(); ++i)
        cmbFatura->addItem(opcaoDeFatura(item.candidatas[i]), i);
    // Looks up the stored choice by item data, not by position: with the placeholder at position
    // 0, candidate 1 sits at position 2. When nothing matches, findData() gives -1 and max() turns
    // it into 0.
    cmbFatura->setCurrentIndex(std::max(0, cmbFatura->findData(escolhaDaLinha(linha))));
    // When there is nothing to decide, the combo still shows the single candidate, if there is
    // one, but cannot be changed.
    cmbFatura->setEnabled(escolher);
}

void TfrmImportarExtrato::tblLancamentosRowChange() {
    mostrarEscolhas();
}

// The parameter is a position in the combo, which the placeholder shifts by one; the candidate
// index comes from the item data. Choosing the placeholder gives -1, which clears the invoice and
// unticks the row.
void TfrmImportarExtrato::cmbFaturaChange(int indice) {
    const int linha = tblLancamentos->currentRow();
    if (linha < 0 || linha >= FOrdem.size() || indice < 0)
        return;
    const int escolha = cmbFatura->itemData(indice).toInt();
    FEscolha[FOrdem.at(linha)] = escolha;
    // Redraws the invoice text but keeps the old tick, so the tick has to be set afterwards.
    mostrarLinha(linha);
    // Picking the invoice is saying that this credit paid it.
    if (QTableWidgetItem *marcar = tblLancamentos->item(linha, colMarcar);
        marcar && (marcar->flags() & Qt::ItemIsUserCheckable))
        marcar->setCheckState(escolha >= 0 ? Qt::Checked : Qt::Unchecked);
}

void TfrmImportarExtrato::keyPressEvent(QKeyEvent *event) {
    // A plain QWidget does not close on Escape as a QDialog does.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TfrmImportarExtrato::eventFilter(QObject *watched, QEvent *event) {
    // Space ticks the row's box wherever the current cell is in the row.
    if (watched == tblLancamentos && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
        const int linha = tblLancamentos->currentRow();
        QTableWidgetItem *marcar = linha >= 0 ? tblLancamentos->item(linha, colMarcar) : nullptr;
        if (marcar && (marcar->flags() & Qt::ItemIsUserCheckable))
            marcar->setCheckState(marcar->checkState() == Qt::Checked ? Qt::Unchecked
                                                                      : Qt::Checked);
        // The key is consumed even when the row has no check box. Passed on, it could make the
        // table toggle the box a second time when the current cell is the check box itself.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmImportarExtrato::btnFecharClick() {
    close();
}

// -------------------------------------------------------------------------------------------
// Confirming

void TfrmImportarExtrato::btnConfirmarClick() {
    comRelatorioDeErro([this] { confirmar(); });
}

void TfrmImportarExtrato::confirmar() {
    // Asked again because the window stays open after the statement was read. A non-null
    // connection also proves that dtmPrincipal exists, which the qryFaturas test below depends on.
    db::Connection *c = conexao();
    if (!c || !c->isOpen()) {
        mostrarErro(QStringLiteral("O banco de dados não está aberto."));
        return;
    }
    // An invoice being edited would be saved over the status set here.
    if (const db::DataSet *q = dtmPrincipal->qryFaturas;
        q && (q->state() == db::DataSet::State::Insert || q->state() == db::DataSet::State::Edit)) {
        mostrarErro(QStringLiteral("Há uma fatura sendo inserida ou editada na janela Faturas. "
                                   "Salve ou cancele essa edição antes de confirmar o extrato."));
        return;
    }

    // All ticked rows are collected before anything is written, so a row without an invoice stops
    // the confirmation with nothing recorded.
    QList<TBaixa> baixas;
    for (int linha = 0; linha < tblLancamentos->rowCount(); ++linha) {
        const QTableWidgetItem *marcar = tblLancamentos->item(linha, colMarcar);
        if (!marcar || !(marcar->flags() & Qt::ItemIsUserCheckable) ||
            marcar->checkState() != Qt::Checked)
            continue;
        const TItemConciliacao &item = itemDaLinha(linha);
        const int escolha = escolhaDaLinha(linha);
        if (escolha < 0) {
            // Moving the current cell to another row also refills cmbFatura through
            // currentCellChanged, so the candidates are ready to be picked once the message is
            // closed.
            tblLancamentos->setCurrentCell(linha, colFatura);
            mostrarErro(QStringLiteral("Escolha a fatura paga pelo crédito de %1 de %2 (linha %3 "
                                       "do arquivo).")
                            .arg(textoCentavos(item.lancamento.centavos),
                                 item.lancamento.data.toString(QStringLiteral("dd/MM/yyyy")))
                            .arg(item.lancamento.linha));
            return;
        }
        const TFaturaAberta &f = item.candidatas.at(escolha);
        // The values are matched to the fields of TBaixa by position, so their order has to follow
        // its declaration.
        baixas << TBaixa{item.lancamento.idBanco, f.id, f.identificador.trimmed(),
                         item.lancamento.linha, item.lancamento.data};
    }
    if (baixas.isEmpty()) {
        mostrarAviso(QStringLiteral("Nenhum crédito está marcado. Marque os créditos cujas "
                                    "faturas devem ficar pagas."));
        return;
    }

    QList<TFaturaPaga> pagas;
    try {
        pagas = TImportacaoExtrato::registrar(c, FLeitura.extrato.arquivo, baixas);
    } catch (const ErroImportacao &e) {
        // This message is shown as it is, without the general text used for other failures. In
        // both cases the function returns before the table is rebuilt, so ticks and choices remain
        // for another attempt.
        mostrarErro(QString::fromUtf8(e.what()));
        return;
    } catch (const std::exception &e) {
        // Caught as std::exception, the error may or may not come from the database; the cast
        // gives null when it does not, and then no detail is shown.
        const auto *banco = dynamic_cast<const db::Error *>(&e);
        mostrarErro(QStringLiteral("Não foi possível confirmar o extrato: %1\nNenhuma fatura foi "
                                   "alterada.")
                        .arg(QString::fromUtf8(e.what())),
                    banco ? banco->detalhe() : QString());
        return;
    }
    for (const TFaturaPaga &p : pagas)
        servicos::logAdd(lcSucesso, p.linhaDoLog());
    // Counts the invoices registrar() returned, not the rows that were ticked; the signal and the
    // final message both use this number.
    const int n = int(pagas.size());
    emit faturasPagas(n);
    // Replaces the items and the ticks, so the rows just confirmed do not stay ticked for a second
    // confirmation.
    reconciliar();
    mostrarInformacao(n == 1 ? QStringLiteral("1 fatura marcada como paga.")
                             : QStringLiteral("%1 faturas marcadas como pagas.").arg(n));
}

void TfrmImportarExtrato::reconciliar() {
    // Matches the statement already in memory against the database as it is now. FConciliacao must
    // be replaced before mostrar(), which derives the row order and the choices from it.
    FConciliacao = TConciliador::conciliar(FLeitura.extrato, conexao());
    mostrar();
}

void TfrmImportarExtrato::btnColunasClick() {
    comRelatorioDeErro([this] {
        if (!FLeitura.csv)
            return;
        const std::optional<TColunasCsv> novas = TfrmColunasExtrato::perguntar(
            this, FLeitura.layout, TLeitorCsv::amostra(FLeitura.textoCsv, FLeitura.layout, 5),
            FLeitura.colunas, false);
        if (!novas)
            return;
        // Read into a local first: if the new columns fail, FLeitura still holds the previous
        // columns and entries, and the table goes on matching them.
        TExtrato extrato;
        try {
            extrato = TLeitorCsv::ler(FLeitura.textoCsv, FLeitura.layout, *novas,
                                      FLeitura.extrato.arquivo);
        } catch (const ErroExtrato &e) {
            mostrarErro(e.mensagem() + QStringLiteral("\nAs colunas de antes continuam valendo."));
            return;
        }
        // Reached only after the file was read with the new columns, so a choice that raises
        // ErroExtrato is not stored for later statements.
        TColunasSalvas::salvar(FLeitura.layout, *novas);
        FLeitura.colunas = *novas;
        FLeitura.extrato = std::move(extrato);
        // New columns can change amounts and descriptions, so the matching is done again and
        // earlier ticks and choices are discarded.
        reconciliar();
    });
}
