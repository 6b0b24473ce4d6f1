/*
 * Runs the dialog that lists, adds, tests and removes bank connections. carregar fills both lists
 * from the database, first in the constructor and again after a successful addition or any
 * confirmed removal, so the lists follow what is stored. Adding gathers the fields and the chosen
 * files into one NovaConexao and leaves the saving to apipix. Testing goes through the service and
 * its result comes back in a callback. Results and errors are shown in lbResultado.
 */
#include "bancopix/unFrmConexaoBanco.h"

#include "apipix/Conexoes.h"
#include "apipix/ServicoApiPix.h"
#include "db/Error.h"
#include "registro/Atividade.h"
#include "shell/unFrmMsg.h"
#include "storage/ApiPix.h"

#include <QFile>
#include <QFileDialog>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// Reads at most 1 MiB (1024 * 1024 bytes). `erro` is written on failure alone, and
// btnAdicionarClick relies on that: an empty text there means that nothing has gone wrong yet.
bool lerArquivo(const QString &nome, QByteArray &dados, QString &erro) {
    QFile f(nome);
    if (!f.open(QIODevice::ReadOnly)) {
        erro = u"Não foi possível ler \"%1\": %2"_s.arg(nome, f.errorString());
        return false;
    }
    dados = f.read(1024 * 1024);
    return true;
}

} // namespace

TfrmConexaoBanco::TfrmConexaoBanco(db::Connection &banco, apipix::ServicoApiPix &servico,
                                   QWidget *parent)
    : QDialog(parent), FBanco(banco), FServico(servico) {
    setupUi(this);
    connect(btnAdicionar, &QPushButton::clicked, this, &TfrmConexaoBanco::btnAdicionarClick);
    connect(btnTestar, &QPushButton::clicked, this, &TfrmConexaoBanco::btnTestarClick);
    connect(btnRemover, &QPushButton::clicked, this, &TfrmConexaoBanco::btnRemoverClick);
    connect(btnFechar, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btnCertificado, &QToolButton::clicked, this, [this] {
        escolherArquivo(edtCertificado, u"Certificado do cliente"_s,
                        u"Certificados (*.p12 *.pfx *.pem *.crt);;Todos (*)"_s);
    });
    connect(btnChavePrivada, &QToolButton::clicked, this, [this] {
        escolherArquivo(edtChavePrivada, u"Chave privada"_s, u"PEM (*.pem *.key);;Todos (*)"_s);
    });
    connect(btnCa, &QToolButton::clicked, this, [this] {
        escolherArquivo(edtCa, u"Autoridade do banco"_s, u"PEM (*.pem *.crt);;Todos (*)"_s);
    });
    carregar();
}

TfrmConexaoBanco::~TfrmConexaoBanco() {
    // The child widgets are still alive in this body, since the base class deletes them later, so
    // the fields can still be cleared.
    limparSegredos();
}

void TfrmConexaoBanco::executar(db::Connection &banco, apipix::ServicoApiPix &servico,
                                QWidget *parent) {
    TfrmConexaoBanco janela(banco, servico, parent);
    janela.exec();
}

void TfrmConexaoBanco::escolherArquivo(QLineEdit *campo, const QString &titulo,
                                       const QString &filtro) {
    // The dialog starts from the path already in the field; a cancel returns an empty name and
    // leaves that path as it was.
    const QString arquivo = QFileDialog::getOpenFileName(this, titulo, campo->text(), filtro);
    if (!arquivo.isEmpty())
        campo->setText(arquivo);
}

void TfrmConexaoBanco::limparSegredos() {
    edtClientSecret->clear();
    edtSenha->clear();
}

// Leaves lbResultado alone unless the database fails, so the message a caller has just put there
// stays visible.
void TfrmConexaoBanco::carregar() {
    lstConexoes->clear();
    lstChaves->clear();
    try {
        storage::RepositorioApiPix repo(FBanco);
        repo.criarTabelas();
        for (const storage::RegistroConexao &c : repo.conexoes()) {
            auto *item = new QListWidgetItem(
                u"%1 — %2 (%3)"_s.arg(c.nome, c.url, c.chaves.join(u", "_s)), lstConexoes);
            // The visible text mixes name, address and keys, so the bare name is kept apart for
            // testing and removing.
            item->setData(Qt::UserRole, c.nome);
        }
        for (const QString &k : repo.chavesSemConexao()) {
            auto *item = new QListWidgetItem(k, lstChaves);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    } catch (const db::Error &e) {
        lbResultado->setText(e.message());
    }
    // The first connection becomes the current one, giving the two buttons below something to act
    // on; with an empty list both are disabled.
    if (lstConexoes->count() > 0)
        lstConexoes->setCurrentRow(0);
    btnTestar->setEnabled(lstConexoes->count() > 0);
    btnRemover->setEnabled(lstConexoes->count() > 0);
}

void TfrmConexaoBanco::btnAdicionarClick() {
    apipix::NovaConexao n;
    n.nome = edtNome->text();
    n.url = edtUrl->text();
    n.urlToken = edtTokenUrl->text();
    n.clientId = edtClientId->text();
    n.clientSecret = edtClientSecret->text().toUtf8();
    n.senha = edtSenha->text().toUtf8();
    for (int i = 0; i < lstChaves->count(); ++i) {
        if (lstChaves->item(i)->checkState() == Qt::Checked)
            n.chaves << lstChaves->item(i)->text();
    }
    QString erro;
    // The && chain stops at the first file that cannot be read, with the reason in `erro`, and
    // adicionarConexao runs only when every needed file was read. The private key and the
    // authority are optional: an empty path skips the reading and leaves that member empty.
    if (edtCertificado->text().isEmpty())
        erro = u"Escolha o arquivo do certificado que o banco deu."_s;
    else if (lerArquivo(edtCertificado->text(), n.certificado, erro) &&
             (edtChavePrivada->text().isEmpty() ||
              lerArquivo(edtChavePrivada->text(), n.chavePrivada, erro)) &&
             (edtCa->text().isEmpty() || lerArquivo(edtCa->text(), n.ca, erro)))
        erro = apipix::adicionarConexao(FBanco, n);
    // After a refusal the fields keep what was typed, secrets included, so that one mistake can be
    // corrected without filling in everything again.
    if (!erro.isEmpty()) {
        lbResultado->setText(erro);
        return;
    }
    const QString texto = u"Conexão com o banco \"%1\" gravada"_s.arg(n.nome.trimmed());
    registro::logAdd(lcSucesso, texto);
    lbResultado->setText(texto + u'.');
    limparSegredos();
    for (QLineEdit *e :
         {edtNome, edtUrl, edtTokenUrl, edtClientId, edtCertificado, edtChavePrivada, edtCa})
        e->clear();
    carregar();
}

void TfrmConexaoBanco::btnTestarClick() {
    QListWidgetItem *item = lstConexoes->currentItem();
    if (!item)
        return;
    const QString nome = item->data(Qt::UserRole).toString();
    btnTestar->setEnabled(false);
    lbResultado->setText(u"Testando a conexão \"%1\"…"_s.arg(nome));
    // The answer may arrive after the dialog is gone. The callback therefore holds a QPointer, and
    // when it is null neither the widgets nor the log are touched.
    QPointer<TfrmConexaoBanco> eu(this);
    FServico.testar(nome, [eu](const apipix::Resultado &r) {
        if (!eu)
            return;
        eu->btnTestar->setEnabled(true);
        eu->lbResultado->setText(r.texto);
        registro::logAdd(r.ok ? lcSucesso : lcErro, r.texto);
    });
}

void TfrmConexaoBanco::btnRemoverClick() {
    QListWidgetItem *item = lstConexoes->currentItem();
    if (!item)
        return;
    const QString nome = item->data(Qt::UserRole).toString();
    // Any answer other than 6 leaves the connection as it is.
    if (perguntar(u"Remover a conexão \"%1\" e apagar os seus segredos do cofre de senhas?"_s.arg(
            nome)) != 6)
        return;
    const QString erro = apipix::removerConexao(FBanco, nome);
    lbResultado->setText(erro.isEmpty() ? u"Conexão \"%1\" removida."_s.arg(nome) : erro);
    if (erro.isEmpty())
        registro::logAdd(lcInfo, u"Conexão com o banco \"%1\" removida"_s.arg(nome));
    // Reloads after a failed removal too, so the list shows what the database really holds.
    carregar();
}
