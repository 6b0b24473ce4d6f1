#pragma once

#include <QColor>
#include <QDate>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "invoices/CasosFaturas.h"
#include "invoices/RegrasFaturas.h"
#include "ui_unFrmFaturas.h"

class QCompleter;
class QEvent;
class QSpinBox;
class QStandardItemModel;
class QKeyEvent;
class QMenu;
class QModelIndex;
class TDBGridUtils;
class TfraResumoFaturas;
class QSplitter;
class TfrmGerarQR;
class TPayload;
namespace db {
class Connection;
class DataSet;
class DataSetModel;
class FieldLink;
} // namespace db

// The invoices issued against the user's keys: a list card with search, status filters,
// sorting and coloured status and due dates, and a card that inserts or edits one invoice.
// Both work on the data module's standing invoices data set, so its filter, sort and current
// row outlive the window; the key box keeps the standing keys data set on the invoice's key.
class TfrmFaturas : public QWidget, public Ui::TfrmFaturas {
    Q_OBJECT

public:
    // Created owned by the window that opens it (a separate top-level window destroyed with
    // that owner), centred and shown at once on the list card; destroys itself when closed.
    explicit TfrmFaturas(QWidget *owner = nullptr);
    ~TfrmFaturas() override;

    std::unique_ptr<TDBGridUtils> gDbGrid;
    std::unique_ptr<TPayload> gPayLoad;
    QMenu *pmStatus = nullptr;
    // "Lembrete": the reminder of the current invoice, by WhatsApp or by e-mail.
    QMenu *pmLembrete = nullptr;
    // The receivables band under the list.
    TfraResumoFaturas *pnResumo = nullptr;
    // The list above, the band and its chart below: the divider between them can be dragged.
    QSplitter *splLista = nullptr;
    // The rows the list keeps in sight when the chart opens, where the screen has room.
    static constexpr int kLinhasVisiveis = 5;
    // "Gerar faturas do mês" on the list's tool bar.
    QPushButton *btnGerarMensais = nullptr;
    // "Repetir todo mês" on the editing card: the due day, and how it ends ("sem data final",
    // "até a data" with the date, "por N meses" with the count).
    QCheckBox *ckbRepetir = nullptr;
    QSpinBox *spnDiaRepetir = nullptr;
    QComboBox *cmbFimRepetir = nullptr;
    QDateEdit *edtRepetirAte = nullptr;
    QSpinBox *spnRepetirMeses = nullptr;
    // The customers of earlier invoices offered while the name is typed.
    QCompleter *cmpCliente = nullptr;
    // The customer's CPF/CNPJ (optional), and "Cobrar pelo banco", shown when the invoice's
    // key belongs to a bank connection: it saves the invoice and asks the bank for its charge,
    // whose answer the viewer that opens shows.
    QLineEdit *edtCpfCnpj = nullptr;
    QPushButton *btnCobrarBanco = nullptr;

    // The identifier a new invoice receives: the highest invoice number ever given, plus
    // 10000, in lower-case base 36. Numbers come from the table's AUTOINCREMENT sequence, so
    // a deleted invoice's identifier is never handed out again.
    static QString gerarUniqueFatura(db::Connection *Conexao);

    // Opens a window owned by `owner` on the key that is current now: opening moves the keys
    // data set to the current invoice's key, so the key is remembered and put back. With
    // `inserir`, a new invoice for that key is started at once.
    // While an invoice is being typed, the window whose card shows it stays the only one: it
    // is brought forward instead.
    static TfrmFaturas *abrirNaChaveAtual(QWidget *owner, bool inserir);
    // The window whose card shows the invoice being typed; null when none is.
    static TfrmFaturas *janelaEmEdicao();
    // Brings that window forward; false when no invoice is being typed.
    static bool mostrarEdicaoEmCurso();

    // Rebuilds the invoices filter from the search box and the four status boxes.
    void AtualizarFiltro();
    // The filter for a search text (client name, e-mail, telephone or identifier containing it,
    // accents and case aside, or an amount equal to it) and the status codes ticked, "Vencido"
    // (2) also taking pending invoices due before `hoje`; empty when neither narrows the list.
    static QString expressaoFiltro(const QString &busca, const QList<int> &status,
                                   const QDate &hoje = QDate::currentDate());
    // Opens a new invoice viewer on the current invoice.
    void gerarFatura();

    // Asks where "Exportar…" writes the list: the dialog's parent, title and name filters
    // ("Planilha CSV (*.csv)", and the .xlsx one when this build writes it); empty when the
    // person gave up. Tests replace it.
    using EscolherArquivo =
        std::function<QString(QWidget *parent, const QString &titulo, const QString &filtros)>;
    static EscolherArquivo escolherArquivoExportacao;

    // How a cell of the list is drawn: background, text colour and text. These rules live in
    // RegrasFaturas.h; the members forward there.
    using Celula = listaFaturas::Celula;
    // The colours and words of the status and due-date columns; other columns keep the
    // plain colours and the display text given.
    static Celula pintarCelula(const QString &campo, const QVariant &status,
                               const QVariant &vencimento, const QString &exibido,
                               const QColor &fundoJanela, const QColor &textoJanela,
                               const QDate &hoje);
    // The list's forms: dd/MM/yyyy and "R$ 1.234,50", whatever the system's settings.
    static QString textoData(const QVariant &valor);
    static QString textoMoeda(const QVariant &valor);
    // The word the list shows for a status code.
    static QString palavraStatus(const QVariant &status);

signals:
    // "Importar extrato": reading a bank statement is up to the program, which owns that window.
    void importarExtratoSolicitado();
    // Passed up from a QR window this one created: see TfrmGerarQR::salvarChavePedida.
    void salvarChavePedida(TfrmGerarQR *origem, const QString &chave, const QString &tipo,
                           const QString &nome, const QString &cidade);

public slots:
    void FormCreate();
    void FormKeyDown(QKeyEvent *event);
    void btnFecharClick();
    void edtFiltroInvokeSearch();
    void btnInserirClick();
    void btnEditarClick();
    void btnExcluirClick();
    void btnGerarClick();
    void btnVerFaturaClick();
    void btnAtualizarClick();
    void btnExportarClick();
    void LembreteWhatsappClick();
    void LembreteEmailClick();
    void btnSalvarClick();
    void btnCancelarClick();
    void btnHelp2Click();
    void btnValorClick();
    void btnDescricaoClick();
    void btnClienteClick();
    void dbgDadosCellClick(const QModelIndex &index);
    void dbgDadosDblClick();
    void dbgDadosTitleClick(int column);
    void Pendente1Click();
    void edtEmailExit();
    void edtTelefoneExit();
    void edtValorDblClick();
    void edtNomeClienteDblClick();
    void mmoDescricaoDblClick();
    void dblChaveClick(int index);
    void btnGerarMensaisClick();
    void btnCobrarBancoClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormClose();
    // Shares the height between the list and the band with its chart.
    void repartirLista(bool comGrafico);
    int alturaMinimaLista() const;
    bool editando() const;
    bool listaVazia() const;
    void ligarDados();
    void mostrarChaveDaFatura();
    void mostrarChaveAtual();
    void abrirStatus(const QPoint &onde);
    void usarStatus(int codigo);
    void enviarLembrete(bool whatsapp);
    void escolherDescricaoEValor();
    void escolherCliente();
    void mostrarValor(double valor);
    void mostrarFatura(int id);
    bool salvaComEnter(QObject *watched) const;
    // The invoice on the card as typed.
    casosFaturas::FaturaDigitada faturaDigitada() const;
    // Monthly repetition and customers remembered (unFrmFaturasMensal.cpp).
    void montarMensal();
    void mostrarRepeticao();
    std::optional<mensal::Recorrencia> repeticaoDigitada() const;
    void atualizarClientes();
    void usarCliente(const QModelIndex &index);
    // The bank part of the card (unFrmFaturasBanco.cpp).
    void montarBanco();
    void mostrarDocumento();
    void mostrarCobravel();
    std::optional<QString> documentoDigitado() const;
    // Saves the card: the invoice's number, or 0 when it was refused (and said why).
    qlonglong salvar();

    QStandardItemModel *FClientes = nullptr;

    db::DataSetModel *FModelo = nullptr;
    db::DataSetModel *FModeloChaves = nullptr;
    QList<db::FieldLink *> FLinks;
    bool FFechando = false;
};

extern QPointer<TfrmFaturas> frmFaturas;
