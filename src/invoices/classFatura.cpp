#include "invoices/classFatura.h"

#include "platform/Arquivos.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <string_view>

#include "db/DataSet.h"
#include "invoices/EnvioFatura.h"
#include "pix/MontarPayload.h"
#include "pix/VerificarPayload.h"
#include "pix/classCamposPix.h"
#include "pix/classPayload.h"
#include "qrencoder/QRCodeEncoder.h"
#include "qrimage/classQRCode.h"
#include "shell/unDtmPrincipal.h"

using namespace Qt::StringLiterals;

// What the payment part of an invoice is built from, as read from the database.
struct TFatura::DadosPagamento {
    QString chave;
    QString tipo;
    QString nome;
    QString cidade;
    double valor = 0;
    QString identificador;
};

namespace {

const QString kQuebra = u"\r\n"_s;
const QString kNaoEncontrada = u"Fatura não encontrada."_s;
constexpr int kLarguraRotulo = 11;

// The picture's fixed measures: pixels per character of the longest line, margins, room
// under the text for the QR code, pixels per QR module.
constexpr int kPixelsPorCaractere = 8;
constexpr int kMargem = 35;
constexpr int kEspacoQR = 320;
constexpr int kDistanciaQR = 70;
constexpr int kEscalaQR = 5;
constexpr int kBordaQR = 2; // modules of white border TQRCode draws around the symbol

db::Connection *conexao() {
    if (!dtmPrincipal || !dtmPrincipal->fdConnection || !dtmPrincipal->fdConnection->isOpen())
        throw FaturaError("O banco de dados não está aberto.");
    return dtmPrincipal->fdConnection;
}

// The invoice with its key's columns (empty when the key is gone), or nothing.
std::unique_ptr<db::DataSet> lerFatura(int id_fatura) {
    auto qry = std::make_unique<db::DataSet>(conexao());
    qry->setSql(u"SELECT f.*, c.chave, c.tipo, c.nome AS nome_chave, c.cidade FROM tbfaturas f "
                "LEFT JOIN tbchaves c ON c.id_chave = f.id_chave WHERE f.id_fatura = :id"_s);
    qry->setParam(u"id"_s, id_fatura);
    qry->open();
    if (qry->isEmpty())
        return nullptr;
    return qry;
}

// Lines as a text editor sees them: CR LF, CR or LF end a line, and a break at the very end
// starts no further line.
QStringList dividirLinhas(const QString &texto) {
    QStringList linhas;
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        linhas << texto.mid(inicio, i - inicio);
        if (c == u'\r' && i + 1 < texto.size() && texto.at(i + 1) == u'\n')
            ++i;
        inicio = i + 1;
    }
    if (inicio < texto.size())
        linhas << texto.mid(inicio);
    return linhas;
}

QChar separadorData() {
    const QString formato = QLocale().dateFormat(QLocale::ShortFormat);
    for (QChar c : formato) {
        if (c == u'/' || c == u'.' || c == u'-')
            return c;
    }
    return u'/';
}

// A stored date-time as "dd/mm/yyyy"; nothing stored reads as day zero of the date scale.
QString formatarData(const QVariant &valor) {
    QDate data;
    if (valor.typeId() == QMetaType::QDateTime)
        data = valor.toDateTime().date();
    else if (valor.typeId() == QMetaType::QDate)
        data = valor.toDate();
    else if (valor.isValid())
        data = QDateTime::fromString(valor.toString().trimmed(), Qt::ISODate).date();
    if (!data.isValid())
        data = QDate(1899, 12, 30);
    const QChar s = separadorData();
    return u"%1%2%3%4%5"_s.arg(data.day(), 2, 10, QChar(u'0'))
        .arg(s)
        .arg(data.month(), 2, 10, QChar(u'0'))
        .arg(s)
        .arg(data.year(), 4, 10, QChar(u'0'));
}

// "0.00" in the user's number format, rounded exactly as the payload rounds its amount, so
// the text and the QR code never disagree by a cent.
QString formatarValor(double valor) {
    return TPayload::FormatMoeda(pix::textoValor(valor)).replace(u'.', QLocale().decimalPoint());
}

QString textoStatus(qlonglong status) {
    switch (status) {
    case 0:
        return u"PENDENTE"_s;
    case 1:
        return u"PAGO"_s;
    case 2:
        return u"VENCIDA"_s;
    case 3:
        return u"CANCELADA"_s;
    default:
        return u"DESCONHECIDO"_s;
    }
}

bool ehAlfanumericoAscii(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

// The payment fields of an invoice row; the key's name column is named by the query.
template <class Dados> Dados lerPagamento(const db::DataSet &qry, const QString &colunaNome) {
    Dados dados;
    dados.chave = qry.asString(u"chave"_s);
    dados.tipo = qry.asString(u"tipo"_s);
    dados.nome = qry.asString(colunaNome);
    dados.cidade = qry.asString(u"cidade"_s);
    dados.valor = qry.asFloat(u"valor"_s);
    dados.identificador = qry.asString(u"identificador"_s);
    return dados;
}

} // namespace

void TFatura::DividirTexto(const QString &texto, int largura, QStringList &lista) {
    lista.clear();
    if (largura < 1)
        throw FaturaError("A largura de um pedaço de texto deve ser pelo menos 1.");
    for (qsizetype i = 0; i < texto.size(); i += largura)
        lista << texto.mid(i, largura);
}

QString TFatura::gerarPayloadFatura(const DadosPagamento &dados) {
    const pix::PayloadPix r = pix::montarPayload(
        {dados.chave, dados.tipo, dados.nome, dados.cidade, QString(), dados.identificador},
        dados.valor);
    // Every document hands this code to a customer: one that banks refuse must not look good.
    if (!r.ok())
        throw FaturaError(r.erro().toStdString());
    return r.payload;
}

QString TFatura::RecusaPagamento(const QString &chave, const QString &tipo, const QString &nome,
                                 const QString &cidade, double valor,
                                 const QString &identificador) {
    try {
        gerarPayloadFatura(DadosPagamento{chave, tipo, nome, cidade, valor, identificador});
    } catch (const FaturaError &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

QString TFatura::GerarTextoFatura(int id_fatura, int LarguraTotal, bool quebrarPayload) {
    // Label values are cut into pieces of LarguraTotal - 14 characters.
    if (LarguraTotal < 15)
        throw FaturaError("A largura da fatura deve ser de pelo menos 15 caracteres.");
    const std::unique_ptr<db::DataSet> qry = lerFatura(id_fatura);
    if (!qry)
        return kNaoEncontrada;

    QString texto;
    const auto AdicionarTitulo = [&](const QString &titulo) {
        texto += u"### "_s + titulo + u" ###"_s + kQuebra;
    };
    const auto AdicionarLinha = [&](const QString &rotulo, const QString &valor,
                                    int larguraRotulo) {
        if (valor.trimmed().isEmpty())
            return;
        QStringList pedacos;
        DividirTexto(valor, LarguraTotal - (larguraRotulo + 3), pedacos);
        const QString prefixo =
            rotulo + QString(std::max<qsizetype>(0, larguraRotulo - rotulo.size()), u'.') + u": "_s;
        texto += prefixo + pedacos.constFirst() + kQuebra;
        const QString recuo(prefixo.size(), u' ');
        for (qsizetype i = 1; i < pedacos.size(); ++i)
            texto += recuo + pedacos.at(i) + kQuebra;
    };
    const auto campo = [&](const char16_t *nome) {
        return qry->asString(QString::fromUtf16(nome));
    };

    const auto dados = lerPagamento<DadosPagamento>(*qry, u"nome_chave"_s);

    AdicionarTitulo(u"FATURA"_s);
    AdicionarLinha(u"EMISSÃO"_s, formatarData(qry->value(u"data_emissao"_s)), kLarguraRotulo);
    AdicionarLinha(u"VENCIMENTO"_s, formatarData(qry->value(u"data_vencimento"_s)), kLarguraRotulo);
    AdicionarLinha(u"COMPRA ID"_s, dados.identificador, kLarguraRotulo);
    AdicionarLinha(u"CLIENTE"_s, campo(u"nome_cliente"), kLarguraRotulo);
    AdicionarLinha(u"EMAIL"_s, campo(u"email"), kLarguraRotulo);
    AdicionarLinha(u"TELEFONE"_s, campo(u"telefone"), kLarguraRotulo);
    AdicionarLinha(u"DESCRIÇÃO"_s, campo(u"descricao_fatura"), kLarguraRotulo);
    AdicionarLinha(u"VALOR"_s, u"R$ "_s + formatarValor(dados.valor), kLarguraRotulo);
    AdicionarLinha(u"STATUS"_s, textoStatus(qry->asInteger(u"status"_s)), kLarguraRotulo);
    texto += kQuebra;

    AdicionarTitulo(u"CHAVE PIX"_s);
    AdicionarLinha(u"CHAVE"_s, TPayload().FormatarBonito(dados.chave), kLarguraRotulo);
    AdicionarLinha(u"TIPO"_s, dados.tipo, kLarguraRotulo);
    AdicionarLinha(u"NOME"_s, dados.nome, kLarguraRotulo);
    AdicionarLinha(u"CIDADE"_s, dados.cidade, kLarguraRotulo);
    texto += kQuebra;

    AdicionarTitulo(u"CÓDIGO PIX"_s);
    const QString payload = gerarPayloadFatura(dados);
    if (quebrarPayload) {
        QStringList pedacos;
        DividirTexto(payload, LarguraTotal, pedacos);
        for (const QString &p : pedacos)
            texto += p + kQuebra;
    } else {
        texto += payload + kQuebra;
    }
    texto += QString(LarguraTotal, u'=');
    return texto;
}

QString TFatura::GerarTextoFaturaWhatsapp(int id_fatura, int LarguraTotal) {
    QString resultado;
    for (const QString &linha : dividirLinhas(GerarTextoFatura(id_fatura, LarguraTotal, false))) {
        // The payload stays bare so that a tap copies it whole in the chat.
        if (linha.startsWith(u"000201"))
            resultado += linha;
        else if (!linha.trimmed().isEmpty())
            resultado += u'`' + linha + u'`';
        resultado += kQuebra;
    }
    return resultado;
}

QString TFatura::nomeArquivo(const QString &identificador, int id_fatura, const QString &extensao) {
    // The identifier is typed by the user: only what the payload would carry of it (ASCII
    // letters and digits, at most 25) reaches the file system, so no name can leave the
    // folder or be refused by it.
    QString nome;
    for (QChar c : identificador) {
        if (ehAlfanumericoAscii(c))
            nome += c;
    }
    nome.truncate(25);
    if (nome.isEmpty())
        nome = u"fatura"_s;
    return nome + u'_' + QString::number(id_fatura) + u'.' + extensao;
}

QString TFatura::PastaFaturas() {
    if (!dtmPrincipal)
        throw FaturaError("O banco de dados não está aberto.");
    const QString pasta = dtmPrincipal->GetAppDataPath() + u"faturas"_s;
    if (!QDir().mkpath(pasta))
        throw FaturaError(
            u"Não foi possível criar a pasta \"%1\"."_s.arg(QDir::toNativeSeparators(pasta))
                .toStdString());
    return pasta;
}

QString TFatura::SalvarFaturaComoImagem(int id_fatura, int LarguraTotal, bool copiar) {
    db::DataSet qry(conexao());
    qry.setSql(u"SELECT identificador FROM tbfaturas WHERE id_fatura = :id"_s);
    qry.setParam(u"id"_s, id_fatura);
    qry.open();
    if (qry.isEmpty())
        throw FaturaError(kNaoEncontrada.toStdString());
    const QString identificador = qry.asString(u"identificador"_s);
    qry.close();

    const QString caminho =
        QDir(PastaFaturas()).filePath(nomeArquivo(identificador, id_fatura, u"png"_s));

    const QString texto = GerarTextoFatura(id_fatura, LarguraTotal, true);
    RenderizarFatura(texto, caminho, copiar, id_fatura);
    return caminho;
}

QImage TFatura::RenderizarFatura(const QString &texto, const QString &caminho, bool copiar,
                                 int id_fatura) {
    const QStringList linhas = dividirLinhas(texto);
    qsizetype m = 0;
    for (const QString &l : linhas)
        m = std::max(m, l.size());

    // The QR code of the invoice asked for, by its number: identifiers are typed by the user
    // and need not be unique, nor free of the "_" that joins them to the number in file names.
    QImage qr;
    if (const std::unique_ptr<db::DataSet> qry = lerFatura(id_fatura))
        qr = TQRCode::gerarImagem(
            gerarPayloadFatura(lerPagamento<DadosPagamento>(*qry, u"nome_chave"_s)), kEscalaQR);

    // Points count at 96 dots per inch, as on the screen the measures were made for: 10 points
    // of a Courier New face are then 8 pixels wide per character.
    constexpr int kPontosPorMetro = 3780;
    QFont fonte(u"Courier New"_s);
    fonte.setStyleHint(QFont::TypeWriter);
    fonte.setPointSize(10);
    QImage medida(1, 1, QImage::Format_RGB888);
    medida.setDotsPerMeterX(kPontosPorMetro);
    medida.setDotsPerMeterY(kPontosPorMetro);
    const QFontMetrics metricas(fonte, &medida);
    const int h = metricas.height();
    const int T = int(linhas.size()) * h;

    // The measures are the least the picture takes; a larger QR code (a long key, name or
    // city) makes it grow so that the whole symbol and a margin under it always fit.
    // The QR image carries its own white border, which counts towards that margin.
    int largura = kPixelsPorCaractere * int(m) + 2 * kMargem;
    int altura = T + kEspacoQR;
    if (!qr.isNull()) {
        const int borda = kBordaQR * kEscalaQR;
        largura = std::max(largura, qr.width() - 2 * borda + 2 * kMargem);
        altura = std::max(altura, T + kDistanciaQR + qr.height() - borda + kMargem);
    }

    QImage imagem(largura, altura, QImage::Format_RGB888);
    imagem.setDotsPerMeterX(kPontosPorMetro);
    imagem.setDotsPerMeterY(kPontosPorMetro);
    imagem.fill(Qt::white);
    {
        QPainter p(&imagem);
        p.setFont(fonte);
        p.setPen(Qt::black);
        for (int i = 0; i < linhas.size(); ++i)
            p.drawText(kMargem, kMargem + i * h + metricas.ascent(), linhas.at(i));
        if (!qr.isNull())
            p.drawImage((largura - qr.width()) / 2, T + kDistanciaQR, qr);
    }

    if (copiar) {
        QGuiApplication::clipboard()->setImage(imagem);
        return imagem;
    }

    // The picture appears whole or not at all: a failed write leaves any earlier file as it was.
    QSaveFile arquivo(caminho);
    const QString nativo = QDir::toNativeSeparators(caminho);
    // Black text and a black QR code on white: stored as grey levels the file is the same
    // picture, a third of the size and written several times faster.
    const QImage gravada =
        imagem.allGray() ? imagem.convertToFormat(QImage::Format_Grayscale8) : imagem;
    const bool escreveu = arquivo.open(QIODevice::WriteOnly) && gravada.save(&arquivo, "PNG");
    const QString erro = escreveu ? platform::concluirGravacao(arquivo) : arquivo.errorString();
    if (!escreveu || !erro.isEmpty())
        throw FaturaError(u"Não foi possível gravar a imagem da fatura \"%1\": %2"_s
                              .arg(nativo, platform::motivoDaFalhaAoGravar(caminho, erro))
                              .toStdString());
    return imagem;
}

namespace {

// The PDF's measures: the text as wide as the picture's, in an 11-point typewriter face, and
// the QR code 55 mm wide whatever its version, which any phone reads from paper or screen.
constexpr int kLarguraPdf = 50;
constexpr double kPontosTextoPdf = 11;
constexpr double kMargemPdfMm = 20;
constexpr double kLadoQRPdfMm = 55;
constexpr double kDistanciaQRPdfMm = 10;
constexpr int kResolucaoPdf = 1200;

// The symbol's dark modules as one path: a rectangle for each horizontal run of dark modules
// in a row. Runs of neighbouring rows share their edges exactly, so no hairline shows between
// them at any zoom.
QPainterPath caminhoQR(const TQRCodeSymbol &simbolo, const QPointF &origem, double modulo) {
    QPainterPath caminho;
    caminho.setFillRule(Qt::WindingFill);
    for (int linha = 0; linha < simbolo.Rows(); ++linha) {
        int coluna = 0;
        while (coluna < simbolo.Columns()) {
            if (!simbolo.IsBlack(linha, coluna)) {
                ++coluna;
                continue;
            }
            const int inicio = coluna;
            while (coluna < simbolo.Columns() && simbolo.IsBlack(linha, coluna))
                ++coluna;
            caminho.addRect(QRectF(origem.x() + inicio * modulo, origem.y() + linha * modulo,
                                   (coluna - inicio) * modulo, modulo));
        }
    }
    return caminho;
}

// Paints the text, one page after another as it needs, and the QR code under it (on a page
// of its own when the rest of the last one is too short). False when the writer fails.
bool desenharPdf(QPdfWriter &pdf, const QStringList &linhas, const QString &payload) {
    QPainter p;
    if (!p.begin(&pdf))
        return false;
    const double porMm = pdf.resolution() / 25.4;
    const QSizeF area = pdf.pageLayout().paintRectPixels(pdf.resolution()).size();

    QFont fonte(u"Courier New"_s);
    fonte.setStyleHint(QFont::TypeWriter);
    fonte.setPointSizeF(kPontosTextoPdf);
    p.setFont(fonte);
    p.setPen(Qt::black);
    const QFontMetricsF metricas(fonte, &pdf);
    const double altura = metricas.lineSpacing();
    // The text stands as one block in the middle of the page, above the QR code.
    double larguraTexto = 0;
    for (const QString &linha : linhas)
        larguraTexto = std::max(larguraTexto, metricas.horizontalAdvance(linha));
    const double x = std::max(0.0, (area.width() - larguraTexto) / 2);

    double y = 0;
    for (const QString &linha : linhas) {
        if (y > 0 && y + altura > area.height()) {
            if (!pdf.newPage())
                return false;
            y = 0;
        }
        p.drawText(QPointF(x, y + metricas.ascent()), linha);
        y += altura;
    }

    TQRCodeSymbol simbolo;
    // Set before the text, as the picture does, so that the text is encoded once.
    simbolo.SetEncoding(qrISO88591);
    simbolo.SetQuietZone(0);
    simbolo.SetData(
        std::u16string_view(reinterpret_cast<const char16_t *>(payload.utf16()), payload.size()));
    if (simbolo.Rows() > 0) {
        const double lado = kLadoQRPdfMm * porMm;
        const double distancia = kDistanciaQRPdfMm * porMm;
        if (y + distancia + lado > area.height()) {
            if (!pdf.newPage())
                return false;
            y = 0;
        } else {
            y += distancia;
        }
        const QPointF origem((area.width() - lado) / 2, y);
        p.fillPath(caminhoQR(simbolo, origem, lado / simbolo.Rows()), Qt::black);
    }
    return p.end();
}

} // namespace

QString TFatura::SalvarFaturaComoPdf(int id_fatura) {
    const std::unique_ptr<db::DataSet> qry = lerFatura(id_fatura);
    if (!qry)
        throw FaturaError(kNaoEncontrada.toStdString());
    const QString identificador = qry->asString(u"identificador"_s);
    // Everything is built before the file is touched: a payload banks refuse ends here.
    const QString payload = gerarPayloadFatura(lerPagamento<DadosPagamento>(*qry, u"nome_chave"_s));
    const QStringList linhas = dividirLinhas(GerarTextoFatura(id_fatura, kLarguraPdf, true));

    const QString caminho =
        QDir(PastaFaturas()).filePath(nomeArquivo(identificador, id_fatura, u"pdf"_s));
    const QString nativo = QDir::toNativeSeparators(caminho);
    // The document appears whole or not at all, as the picture does.
    QSaveFile arquivo(caminho);
    bool gravou = arquivo.open(QIODevice::WriteOnly);
    if (gravou) {
        QPdfWriter pdf(&arquivo);
        pdf.setResolution(kResolucaoPdf);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(kMargemPdfMm, kMargemPdfMm, kMargemPdfMm, kMargemPdfMm),
                           QPageLayout::Millimeter);
        pdf.setTitle(u"Fatura "_s + identificador);
        pdf.setCreator(u"Talvo"_s);
        gravou = desenharPdf(pdf, linhas, payload);
    }
    const QString erro = gravou ? platform::concluirGravacao(arquivo) : arquivo.errorString();
    if (!gravou || !erro.isEmpty())
        throw FaturaError(u"Não foi possível gravar o PDF da fatura \"%1\": %2"_s
                              .arg(nativo, platform::motivoDaFalhaAoGravar(caminho, erro))
                              .toStdString());
    return caminho;
}

bool TFatura::CopiarPayload(int id_fatura) {
    db::DataSet qry(conexao());
    qry.setSql(u"SELECT f.valor, f.identificador, c.chave, c.tipo, c.nome, c.cidade "
               "FROM tbfaturas f LEFT JOIN tbchaves c ON c.id_chave = f.id_chave "
               "WHERE f.id_fatura = :id"_s);
    qry.setParam(u"id"_s, id_fatura);
    qry.open();
    if (qry.isEmpty())
        return false;
    QGuiApplication::clipboard()->setText(
        gerarPayloadFatura(lerPagamento<DadosPagamento>(qry, u"nome"_s)));
    return true;
}

TFatura::DadosEnvio TFatura::LerDadosEnvio(int id_fatura) {
    const std::unique_ptr<db::DataSet> qry = lerFatura(id_fatura);
    if (!qry)
        throw FaturaError(kNaoEncontrada.toStdString());
    const auto pagamento = lerPagamento<DadosPagamento>(*qry, u"nome_chave"_s);
    DadosEnvio d;
    d.identificador = pagamento.identificador;
    d.cliente = qry->asString(u"nome_cliente"_s);
    d.email = qry->asString(u"email"_s);
    d.telefone = qry->asString(u"telefone"_s);
    d.descricao = qry->asString(u"descricao_fatura"_s);
    // Messages go to Brazilians whatever this machine's settings: always the decimal comma.
    d.valor =
        u"R$ "_s + TPayload::FormatMoeda(pix::textoValor(pagamento.valor)).replace(u'.', u',');
    d.status = qry->value(u"status"_s);
    const QVariant vencimento = qry->value(u"data_vencimento"_s);
    if (vencimento.typeId() == QMetaType::QDateTime)
        d.vencimento = vencimento.toDateTime().date();
    else if (vencimento.isValid() && !vencimento.isNull())
        d.vencimento = QDateTime::fromString(vencimento.toString().trimmed(), Qt::ISODate).date();
    d.recebedor = pagamento.nome;
    d.payload = gerarPayloadFatura(pagamento);
    return d;
}

QString TFatura::GerarTextoLembrete(int id_fatura) {
    const DadosEnvio d = LerDadosEnvio(id_fatura);
    return TEnvioFatura::TextoLembrete(
        {d.cliente, d.identificador, d.descricao, d.valor, d.vencimento, d.payload, d.recebedor});
}
