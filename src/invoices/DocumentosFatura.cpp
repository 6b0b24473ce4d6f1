#include "invoices/DocumentosFatura.h"

#include "platform/AppData.h"
#include "platform/Arquivos.h"

#include <QDateTime>
#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextLayout>

#include <algorithm>
#include <string_view>

#include "invoices/EnvioFatura.h"
#include "pix/LeitorBRCode.h"
#include "pix/MontarPayload.h"
#include "pix/classCamposPix.h"
#include "pix/classPayload.h"
#include "qrencoder/QRCodeEncoder.h"
#include "qrpicture/ImagemQR.h"
#include "storage/StatusFatura.h"

using namespace Qt::StringLiterals;
using storage::StatusFatura;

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
constexpr int kBordaQR = 2; // modules of white border the QR picture draws around the symbol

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

QString textoStatus(qlonglong codigo) {
    const std::optional<StatusFatura> status = storage::statusDoCodigo(codigo);
    if (!status)
        return u"DESCONHECIDO"_s;
    switch (*status) {
    case StatusFatura::Pendente:
        return u"PENDENTE"_s;
    case StatusFatura::Pago:
        return u"PAGO"_s;
    case StatusFatura::Vencido:
        return u"VENCIDA"_s;
    case StatusFatura::Cancelado:
        break;
    }
    return u"CANCELADA"_s;
}

bool ehAlfanumericoAscii(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

// The payment fields of an invoice, as its payload takes them.
pix::CamposPix camposPagamento(const RegistroFatura &r) {
    return {r.chave, r.tipo, r.nome_chave, r.cidade, QString(), r.identificador};
}

QString payload(const pix::CamposPix &campos, double valor) {
    // An invoice whose key was deleted would hand out a code that pays nobody.
    if (campos.chave.trimmed().isEmpty())
        throw FaturaError("Esta fatura está sem chave Pix (a chave que ela usava não está mais "
                          "cadastrada). Edite a fatura e escolha a chave que recebe o pagamento.");
    const pix::PayloadPix r = pix::montarPayload(campos, valor);
    // Every document hands this code to a customer: one that banks refuse must not look good.
    if (!r.ok())
        throw FaturaError(r.erro().toStdString());
    // Nor one that the program's own reader would call invalid.
    const pix::LeituraBRCode leitura = pix::lerBRCode(r.payload);
    for (const pix::ProblemaBRCode &p : leitura.problemas) {
        if (p.gravidade == pix::Gravidade::Erro)
            throw FaturaError((u"O código Pix desta fatura não é válido: "_s + p.mensagem +
                               u" Corrija a chave ou os dados da fatura."_s)
                                  .toStdString());
    }
    return r.payload;
}

} // namespace

namespace documentos {

QString textoNaoEncontrada() {
    return kNaoEncontrada;
}

void DividirTexto(const QString &texto, int largura, QStringList &lista) {
    lista.clear();
    if (largura < 1)
        throw FaturaError("A largura de um pedaço de texto deve ser pelo menos 1.");
    for (qsizetype i = 0; i < texto.size(); i += largura)
        lista << texto.mid(i, largura);
}

QString payloadFatura(const RegistroFatura &registro) {
    if (!registro.codigoCobranca.isEmpty())
        return registro.codigoCobranca;
    return payload(camposPagamento(registro), registro.valor);
}

QString RecusaPagamento(const QString &chave, const QString &tipo, const QString &nome,
                        const QString &cidade, double valor, const QString &identificador) {
    try {
        payload({chave, tipo, nome, cidade, QString(), identificador}, valor);
    } catch (const FaturaError &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

QString GerarTextoFatura(const RegistroFatura *registro, int LarguraTotal, bool quebrarPayload) {
    // Label values are cut into pieces of LarguraTotal - 14 characters.
    if (LarguraTotal < 15)
        throw FaturaError("A largura da fatura deve ser de pelo menos 15 caracteres.");
    if (!registro)
        return kNaoEncontrada;
    const RegistroFatura &r = *registro;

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

    AdicionarTitulo(u"FATURA"_s);
    AdicionarLinha(u"EMISSÃO"_s, formatarData(r.data_emissao), kLarguraRotulo);
    AdicionarLinha(u"VENCIMENTO"_s, formatarData(r.data_vencimento), kLarguraRotulo);
    AdicionarLinha(u"COMPRA ID"_s, r.identificador, kLarguraRotulo);
    AdicionarLinha(u"CLIENTE"_s, r.nome_cliente, kLarguraRotulo);
    AdicionarLinha(u"EMAIL"_s, r.email, kLarguraRotulo);
    AdicionarLinha(u"TELEFONE"_s, r.telefone, kLarguraRotulo);
    AdicionarLinha(u"DESCRIÇÃO"_s, r.descricao_fatura, kLarguraRotulo);
    AdicionarLinha(u"VALOR"_s, u"R$ "_s + formatarValor(r.valor), kLarguraRotulo);
    AdicionarLinha(u"STATUS"_s, textoStatus(r.status.toLongLong()), kLarguraRotulo);
    texto += kQuebra;

    AdicionarTitulo(u"CHAVE PIX"_s);
    AdicionarLinha(u"CHAVE"_s, TPayload().FormatarBonito(r.chave), kLarguraRotulo);
    AdicionarLinha(u"TIPO"_s, r.tipo, kLarguraRotulo);
    AdicionarLinha(u"NOME"_s, r.nome_chave, kLarguraRotulo);
    AdicionarLinha(u"CIDADE"_s, r.cidade, kLarguraRotulo);
    texto += kQuebra;

    AdicionarTitulo(u"CÓDIGO PIX"_s);
    const QString payload = payloadFatura(r);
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

QString GerarTextoFaturaWhatsapp(const RegistroFatura *registro, int LarguraTotal) {
    QString resultado;
    for (const QString &linha : dividirLinhas(GerarTextoFatura(registro, LarguraTotal, false))) {
        // The payload stays bare so that a tap copies it whole in the chat.
        if (linha.startsWith(u"000201"))
            resultado += linha;
        else if (!linha.trimmed().isEmpty())
            resultado += u'`' + linha + u'`';
        resultado += kQuebra;
    }
    return resultado;
}

QString nomeArquivo(const QString &identificador, int id_fatura, const QString &extensao) {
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

QString PastaFaturas(const QString &pastaDados) {
    const QString pasta = pastaDados + u"faturas"_s;
    if (!QDir().mkpath(pasta))
        throw FaturaError(
            u"Não foi possível criar a pasta \"%1\"."_s.arg(QDir::toNativeSeparators(pasta))
                .toStdString());
    return pasta;
}

QString PastaFaturas() {
    return PastaFaturas(platform::appData().path);
}

QString caminhoDocumento(const RegistroFatura &registro, const QString &pastaDados,
                         const QString &extensao) {
    return QDir(PastaFaturas(pastaDados))
        .filePath(nomeArquivo(registro.identificador, registro.id_fatura, extensao));
}

QImage RenderizarFatura(const QString &texto, const QString &payload) {
    const QStringList linhas = dividirLinhas(texto);
    qsizetype m = 0;
    for (const QString &l : linhas)
        m = std::max(m, l.size());

    QImage qr;
    if (!payload.isEmpty())
        qr = qrpicture::imagemQR(payload, kEscalaQR);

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

    return imagem;
}

QImage imagemFatura(const RegistroFatura &registro, int LarguraTotal) {
    // The QR code is the invoice's own, from its record: identifiers are typed by the user and
    // need not be unique, nor free of the "_" that joins them to the number in file names.
    const QString texto = GerarTextoFatura(&registro, LarguraTotal, true);
    return RenderizarFatura(texto, payloadFatura(registro));
}

void gravarImagem(const QImage &imagem, const QString &caminho) {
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
}

} // namespace documentos

namespace {

// The PDF: an A4 invoice in the program's proportional face, the QR code 55 mm wide whatever
// its version, which any phone reads from paper or screen. Measures in millimetres.
constexpr double kMargemPdfMm = 18;
constexpr double kLadoQRPdfMm = 55;
constexpr double kRodapePdfMm = 10;
constexpr double kColunaValorPdfMm = 42;
constexpr double kAlturaCabecalhoTabelaMm = 8;
constexpr int kResolucaoPdf = 1200;

// What the PDF shows of an invoice, read and formatted before the file is touched.
struct FaturaPdf {
    QString nome; // the key's: who receives the payment
    QString cidade;
    QString identificador;
    QString emissao;
    QString vencimento;
    QString cliente;
    QString email;
    QString telefone;
    QString descricao;
    QString detalhes;
    QString valor;
    qlonglong status = 0;
    // A pending invoice past its due date reads "VENCIDA em dd/mm/aaaa"; empty otherwise.
    QString vencidaEm;
    QString chave; // in display form
    QString tipo;
    QString payload;
};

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

// The program's proportional face (Tahoma, or its metric twin where Windows' faces are
// missing), as the windows use it.
QFont fontePdf(double pontos, bool negrito = false) {
    QFont f;
    f.setFamilies({u"Tahoma"_s, u"Liberation Sans"_s, u"DejaVu Sans"_s});
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(pontos);
    f.setBold(negrito);
    return f;
}

QColor corStatus(qlonglong codigo) {
    const std::optional<StatusFatura> status = storage::statusDoCodigo(codigo);
    if (status == StatusFatura::Pendente)
        return QColor(0xA8, 0x5A, 0x00);
    if (status == StatusFatura::Pago)
        return QColor(0x2E, 0x7D, 0x32);
    if (status == StatusFatura::Vencido)
        return QColor(0xC6, 0x28, 0x28);
    return QColor(0x61, 0x61, 0x61); // cancelled, or a number that is no status
}

// The key's type as a customer reads it.
QString nomeTipoChave(const QString &tipo) {
    static const QHash<QString, QString> nomes = {{u"TELEFONE"_s, u"telefone"_s},
                                                  {u"EMAIL"_s, u"e-mail"_s},
                                                  {u"ALEATORIA"_s, u"aleatória"_s}};
    const QString t = tipo.trimmed();
    return nomes.value(t.toUpper(), t);
}

const QColor kTinta(0x1F, 0x29, 0x33);
const QColor kCinza(0x5F, 0x6B, 0x76);
const QColor kAcento(0x00, 0x6D, 0x63);
const QColor kFundoAcento(0xE6, 0xF2, 0xF0);
const QColor kFundoCaixa(0xF3, 0xF6, 0xF7);
const QColor kFio(0xC9, 0xD1, 0xD6);

// Lays the invoice out page by page. Run once without a painter to count the pages, then
// with one to draw them: both runs break the pages at the same places.
class DesenhoPdf {
public:
    DesenhoPdf(QPdfWriter &pdf, QPainter *p, const FaturaPdf &f, int totalPaginas)
        : FPdf(pdf), FP(p), F(f), FTotal(totalPaginas) {
        FPorMm = pdf.resolution() / 25.4;
        const QSizeF area = pdf.pageLayout().paintRectPixels(pdf.resolution()).size();
        FLargura = area.width();
        FAltura = area.height();
        FLimite = FAltura - mm(kRodapePdfMm);
    }

    // False when the writer cannot start a page.
    bool desenhar() {
        if (!cabecalho() || !clienteEVencimento())
            return false;
        if (!tabela())
            return false;
        if (!pagamento())
            return false;
        rodape();
        return true;
    }

    int paginas() const { return FPagina; }

private:
    QPdfWriter &FPdf;
    QPainter *FP;
    const FaturaPdf &F;
    int FTotal;
    int FPagina = 1;
    double FPorMm = 1;
    double FLargura = 0;
    double FAltura = 0;
    double FLimite = 0;
    double y = 0;

    double mm(double v) const { return v * FPorMm; }

    QFontMetricsF metricas(const QFont &f) const { return QFontMetricsF(f, &FPdf); }

    // The lines of a text in the given width: paragraphs stay apart, words wrap, and a word
    // wider than the line (a long link, the payload) breaks where it must.
    QStringList quebrar(const QString &texto, const QFont &f, double largura,
                        bool qualquerPonto = false) const {
        QStringList linhas;
        QTextOption opcao;
        opcao.setWrapMode(qualquerPonto ? QTextOption::WrapAnywhere
                                        : QTextOption::WrapAtWordBoundaryOrAnywhere);
        for (const QString &paragrafo : dividirLinhas(texto)) {
            if (paragrafo.trimmed().isEmpty()) {
                linhas << QString();
                continue;
            }
            QTextLayout layout(paragrafo, f, &FPdf);
            layout.setTextOption(opcao);
            layout.beginLayout();
            for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
                l.setLineWidth(largura);
                QString s = paragrafo.mid(l.textStart(), l.textLength());
                while (!s.isEmpty() && s.back().isSpace())
                    s.chop(1);
                linhas << s;
            }
            layout.endLayout();
        }
        while (!linhas.isEmpty() && linhas.constLast().isEmpty())
            linhas.removeLast();
        while (!linhas.isEmpty() && linhas.constFirst().isEmpty())
            linhas.removeFirst();
        return linhas;
    }

    // The first two lines, the second ending in an ellipsis when more followed: the payment
    // part stays on one page, and the header shows the name whole.
    QStringList ateDuasLinhas(QStringList linhas, const QFont &f, double largura) const {
        if (linhas.size() > 2) {
            const QString resto = linhas.mid(1).join(u' ');
            linhas = {linhas.constFirst(), metricas(f).elidedText(resto, Qt::ElideRight, largura)};
        }
        return linhas;
    }

    // One line of text whose top stands at y, aligned within [x, x + largura].
    void texto(const QString &s, const QFont &f, const QColor &cor, double x, double topo,
               double largura, Qt::Alignment alinhamento = Qt::AlignLeft) {
        if (!FP || s.isEmpty())
            return;
        const QFontMetricsF m = metricas(f);
        double esquerda = x;
        if (alinhamento & Qt::AlignRight)
            esquerda = x + largura - m.horizontalAdvance(s);
        else if (alinhamento & Qt::AlignHCenter)
            esquerda = x + (largura - m.horizontalAdvance(s)) / 2;
        FP->setFont(f);
        FP->setPen(cor);
        FP->drawText(QPointF(esquerda, topo + m.ascent()), s);
    }

    void retangulo(const QRectF &r, const QColor &cor) {
        if (FP)
            FP->fillRect(r, cor);
    }

    void fio(double topo, double x, double largura, const QColor &cor, double espessuraMm) {
        retangulo(QRectF(x, topo, largura, mm(espessuraMm)), cor);
    }

    bool novaPagina() {
        rodape();
        if (FP && !FPdf.newPage())
            return false;
        ++FPagina;
        y = 0;
        return true;
    }

    void rodape() {
        const QFont f = fontePdf(8);
        const double topo = FAltura - mm(6);
        fio(topo - mm(2), 0, FLargura, kFio, 0.2);
        QString esquerda = u"Fatura"_s;
        if (!F.identificador.trimmed().isEmpty())
            esquerda += u" nº "_s + F.identificador;
        if (!F.nome.trimmed().isEmpty())
            esquerda += u" · "_s + F.nome;
        texto(metricas(f).elidedText(esquerda, Qt::ElideRight, FLargura * 0.7), f, kCinza, 0, topo,
              FLargura * 0.7);
        texto(u"Página %1 de %2"_s.arg(FPagina).arg(std::max(FTotal, FPagina)), f, kCinza, 0, topo,
              FLargura, Qt::AlignRight);
    }

    // Before a line of this height whose top would stand at topo: a new page when it would
    // reach the footer, so that no text is ever cut. False when the writer fails.
    bool antesDaLinha(double &topo, double altura) {
        if (topo > 0 && topo + altura > FLimite) {
            if (!novaPagina())
                return false;
            topo = 0;
        }
        return true;
    }

    // Who is paid on the left, what the document is on the right, a rule under both. The
    // right side is drawn first: a name long enough to run on to the next page takes the
    // painter with it.
    bool cabecalho() {
        // The document's side takes what its number needs, up to half the width; a number
        // longer than that is shortened in the middle (the text document shows it whole).
        const QFont fNumero = fontePdf(11, true);
        QString numero =
            F.identificador.trimmed().isEmpty() ? QString() : u"Nº "_s + F.identificador.trimmed();
        const double direita =
            std::clamp(metricas(fNumero).horizontalAdvance(numero) + mm(1), mm(62), FLargura / 2);
        numero = metricas(fNumero).elidedText(numero, Qt::ElideMiddle, direita);
        const double larguraNome = FLargura - direita - mm(6);

        const double x = FLargura - direita;
        double yDireita = 0;
        const QFont fTitulo = fontePdf(19, true);
        texto(u"FATURA"_s, fTitulo, kAcento, x, yDireita, direita, Qt::AlignRight);
        yDireita += metricas(fTitulo).lineSpacing();
        const QFont fDado = fontePdf(10);
        if (!numero.isEmpty()) {
            texto(numero, fNumero, kTinta, x, yDireita + mm(1), direita, Qt::AlignRight);
            yDireita += mm(1) + metricas(fNumero).lineSpacing();
        }
        texto(u"Emissão: "_s + F.emissao, fDado, kCinza, x, yDireita + mm(0.5), direita,
              Qt::AlignRight);
        yDireita += mm(0.5) + metricas(fDado).lineSpacing();

        const int pagina = FPagina;
        double yEsquerda = 0;
        const QFont fNome = fontePdf(19, true);
        for (const QString &l : quebrar(F.nome.trimmed(), fNome, larguraNome)) {
            if (!antesDaLinha(yEsquerda, metricas(fNome).lineSpacing()))
                return false;
            texto(l, fNome, kTinta, 0, yEsquerda, larguraNome);
            yEsquerda += metricas(fNome).lineSpacing();
        }
        const QFont fCidade = fontePdf(11);
        for (const QString &l : quebrar(F.cidade.trimmed(), fCidade, larguraNome)) {
            if (!antesDaLinha(yEsquerda, mm(1) + metricas(fCidade).lineSpacing()))
                return false;
            texto(l, fCidade, kCinza, 0, yEsquerda + mm(1), larguraNome);
            yEsquerda += mm(1) + metricas(fCidade).lineSpacing();
        }

        y = (FPagina == pagina ? std::max(yEsquerda, yDireita) : yEsquerda) + mm(4);
        fio(y, 0, FLargura, kAcento, 0.6);
        y += mm(9);
        return true;
    }

    void rotulo(const QString &s, double x, double topo, double largura,
                const QColor &cor = kCinza) {
        texto(s, fontePdf(8, true), cor, x, topo, largura);
    }

    // The due date and the status in a box on the right, the customer on the left.
    bool clienteEVencimento() {
        const double larguraCaixa = mm(66);
        const double larguraCliente = FLargura - larguraCaixa - mm(10);
        const double topo = y;

        const double xCaixa = FLargura - larguraCaixa;
        const double recuo = mm(6);
        const double larguraDentro = larguraCaixa - recuo - mm(4);
        const QFont fRotulo = fontePdf(8, true);
        const QFont fData = fontePdf(17, true);
        const QFont fStatus = fontePdf(F.vencidaEm.isEmpty() ? 14 : 11, true);
        const double alturaCaixa = mm(5) + metricas(fRotulo).lineSpacing() + mm(1) +
                                   metricas(fData).lineSpacing() + mm(3.5) +
                                   metricas(fRotulo).lineSpacing() + mm(1) +
                                   metricas(fStatus).lineSpacing() + mm(5);
        const QColor cor =
            corStatus(F.vencidaEm.isEmpty() ? F.status : storage::codigo(StatusFatura::Vencido));
        retangulo(QRectF(xCaixa, topo, larguraCaixa, alturaCaixa), kFundoCaixa);
        retangulo(QRectF(xCaixa, topo, mm(1.6), alturaCaixa), cor);
        double yb = topo + mm(5);
        rotulo(u"VENCIMENTO"_s, xCaixa + recuo, yb, larguraDentro);
        yb += metricas(fRotulo).lineSpacing() + mm(1);
        texto(F.vencimento, fData, kTinta, xCaixa + recuo, yb, larguraDentro);
        yb += metricas(fData).lineSpacing() + mm(3.5);
        rotulo(u"STATUS"_s, xCaixa + recuo, yb, larguraDentro);
        yb += metricas(fRotulo).lineSpacing() + mm(1);
        texto(F.vencidaEm.isEmpty() ? textoStatus(F.status) : F.vencidaEm, fStatus, cor,
              xCaixa + recuo, yb, larguraDentro);

        const int pagina = FPagina;
        double yc = topo;
        if (!F.cliente.trimmed().isEmpty() || !F.email.trimmed().isEmpty() ||
            !F.telefone.trimmed().isEmpty()) {
            rotulo(u"CLIENTE"_s, 0, yc, larguraCliente, kAcento);
            yc += metricas(fRotulo).lineSpacing() + mm(1.5);
            const QFont fCliente = fontePdf(13, true);
            for (const QString &l : quebrar(F.cliente.trimmed(), fCliente, larguraCliente)) {
                if (!antesDaLinha(yc, metricas(fCliente).lineSpacing()))
                    return false;
                texto(l, fCliente, kTinta, 0, yc, larguraCliente);
                yc += metricas(fCliente).lineSpacing();
            }
            const QFont fContato = fontePdf(10.5);
            for (const QString &c : {F.email.trimmed(), F.telefone.trimmed()}) {
                for (const QString &l : quebrar(c, fContato, larguraCliente)) {
                    if (!antesDaLinha(yc, mm(0.8) + metricas(fContato).lineSpacing()))
                        return false;
                    texto(l, fContato, kTinta, 0, yc + mm(0.8), larguraCliente);
                    yc += mm(0.8) + metricas(fContato).lineSpacing();
                }
            }
        }

        y = (FPagina == pagina ? std::max(yc, topo + alturaCaixa) : yc) + mm(11);
        return true;
    }

    void cabecalhoTabela(bool continuacao) {
        const QFont f = fontePdf(9, true);
        const double altura = mm(kAlturaCabecalhoTabelaMm);
        retangulo(QRectF(0, y, FLargura, altura), kAcento);
        const double topo = y + (altura - metricas(f).height()) / 2;
        texto(continuacao ? u"DESCRIÇÃO (continuação)"_s : u"DESCRIÇÃO"_s, f, Qt::white, mm(3),
              topo, FLargura - mm(6));
        texto(u"VALOR"_s, f, Qt::white, mm(3), topo, FLargura - mm(6), Qt::AlignRight);
        y += altura;
    }

    // The description (and the details under it) beside the amount, then the total. A long
    // description runs on to the next page under the table's heading again.
    bool tabela() {
        const double larguraDescricao = FLargura - mm(kColunaValorPdfMm) - mm(6);
        const QFont fDescricao = fontePdf(10.5);
        const QFont fDetalhes = fontePdf(9);
        const QFont fValor = fontePdf(10.5, true);

        struct Linha {
            QString texto;
            const QFont *fonte;
            const QColor *cor;
            double antes;
        };
        QList<Linha> linhas;
        QStringList descricao = quebrar(F.descricao, fDescricao, larguraDescricao);
        if (descricao.isEmpty())
            descricao << u"—"_s;
        for (const QString &l : descricao)
            linhas.append({l, &fDescricao, &kTinta, 0});
        bool primeiroDetalhe = true;
        for (const QString &l : quebrar(F.detalhes, fDetalhes, larguraDescricao)) {
            linhas.append({l, &fDetalhes, &kCinza, primeiroDetalhe ? mm(1.5) : 0});
            primeiroDetalhe = false;
        }

        // The heading never stands alone at the foot of a page: its first row comes with it.
        if (!antesDaLinha(y, mm(kAlturaCabecalhoTabelaMm) + mm(3) +
                                 metricas(fDescricao).lineSpacing() * 1.1))
            return false;
        cabecalhoTabela(false);
        y += mm(3);
        bool primeira = true;
        for (const Linha &l : linhas) {
            const double altura = l.antes + metricas(*l.fonte).lineSpacing() * 1.1;
            if (y + altura > FLimite) {
                if (!novaPagina())
                    return false;
                cabecalhoTabela(true);
                y += mm(3);
            }
            y += l.antes;
            texto(l.texto, *l.fonte, *l.cor, mm(3), y, larguraDescricao);
            if (primeira)
                texto(F.valor, fValor, kTinta, mm(3), y, FLargura - mm(6), Qt::AlignRight);
            primeira = false;
            y += altura - l.antes;
        }
        y += mm(2);
        fio(y, 0, FLargura, kFio, 0.3);
        y += mm(3);

        const QFont fTotal = fontePdf(14, true);
        const double alturaTotal = mm(12);
        if (y + alturaTotal > FLimite && !novaPagina())
            return false;
        const double larguraTotal = mm(85);
        const double xTotal = FLargura - larguraTotal;
        retangulo(QRectF(xTotal, y, larguraTotal, alturaTotal), kFundoAcento);
        const QFont fRotulo = fontePdf(9, true);
        texto(u"TOTAL"_s, fRotulo, kAcento, xTotal + mm(4),
              y + (alturaTotal - metricas(fRotulo).height()) / 2, larguraTotal);
        texto(F.valor, fTotal, kTinta, xTotal, y + (alturaTotal - metricas(fTotal).height()) / 2,
              larguraTotal - mm(3), Qt::AlignRight);
        y += alturaTotal + mm(10);
        return true;
    }

    // "Pague com Pix": the QR code with the steps, the amount and who receives it beside it,
    // and the code to copy and paste in small type under it, kept together on one page.
    bool pagamento() {
        TQRCodeSymbol simbolo;
        // Set before the text, as the picture does, so that the text is encoded once.
        simbolo.SetEncoding(qrISO88591);
        simbolo.SetQuietZone(0);
        simbolo.SetData(std::u16string_view(reinterpret_cast<const char16_t *>(F.payload.utf16()),
                                            F.payload.size()));
        const bool temQR = simbolo.Rows() > 0;
        const double lado = temQR ? mm(kLadoQRPdfMm) : 0;
        // Nothing drawn within four modules of the symbol: the white border readers need.
        const double zona = temQR ? std::max(mm(6), 4 * lado / simbolo.Rows()) : mm(6);

        const double xTexto = temQR ? zona + lado + zona : zona;
        const double larguraTexto = FLargura - xTexto - mm(6);
        const double larguraCodigo = FLargura - 2 * zona;
        const QFont fTitulo = fontePdf(16, true);
        const QFont fPasso = fontePdf(9.5);
        const QFont fValor = fontePdf(11, true);
        const QFont fDado = fontePdf(9);
        const QFont fRotulo = fontePdf(8, true);
        const QFont fCodigo = fontePdf(8);

        QStringList passos;
        for (const QString &passo :
             {u"1. Abra o aplicativo do seu banco e escolha pagar com Pix."_s,
              temQR ? u"2. Leia o código ao lado ou use o Pix copia e cola abaixo."_s
                    : u"2. Copie e cole o código abaixo."_s,
              u"3. Confira o recebedor e o valor, e confirme."_s})
            passos << quebrar(passo, fPasso, larguraTexto);
        QStringList dados;
        QStringList partes;
        for (const QString &s : {F.nome.trimmed(), F.cidade.trimmed()}) {
            if (!s.isEmpty())
                partes << s;
        }
        if (!partes.isEmpty())
            dados << ateDuasLinhas(
                quebrar(u"Recebedor: "_s + partes.join(u" · "_s), fDado, larguraTexto), fDado,
                larguraTexto);
        if (!F.chave.trimmed().isEmpty()) {
            QString s = u"Chave Pix"_s;
            if (!F.tipo.trimmed().isEmpty())
                s += u" ("_s + nomeTipoChave(F.tipo) + u')';
            dados << ateDuasLinhas(quebrar(s + u": "_s + F.chave.trimmed(), fDado, larguraTexto),
                                   fDado, larguraTexto);
        }
        const QStringList codigo = quebrar(F.payload, fCodigo, larguraCodigo, true);

        const double linhaPasso = metricas(fPasso).lineSpacing() * 1.1;
        const double linhaDado = metricas(fDado).lineSpacing();
        const double alturaTexto =
            metricas(fTitulo).lineSpacing() + mm(2.5) + passos.size() * linhaPasso + mm(4) +
            metricas(fValor).lineSpacing() + mm(1) + dados.size() * linhaDado;
        const double alturaCima = std::max(lado, alturaTexto);
        const double alturaBloco = zona + alturaCima + zona + metricas(fRotulo).lineSpacing() +
                                   mm(1) + codigo.size() * metricas(fCodigo).lineSpacing() + mm(6);
        if (y + alturaBloco > FLimite && !novaPagina())
            return false;

        const double topo = y;
        if (FP) {
            FP->setPen(QPen(kFio, mm(0.3)));
            FP->setBrush(Qt::NoBrush);
            FP->drawRoundedRect(QRectF(0, topo, FLargura, alturaBloco), mm(3), mm(3));
        }
        // Pure black on white, whatever the colours around it, for every reader.
        if (FP && temQR)
            FP->fillPath(caminhoQR(simbolo, QPointF(zona, topo + zona), lado / simbolo.Rows()),
                         Qt::black);

        double yt = topo + zona + std::max(0.0, (alturaCima - alturaTexto) / 2);
        texto(u"Pague com Pix"_s, fTitulo, kAcento, xTexto, yt, larguraTexto);
        yt += metricas(fTitulo).lineSpacing() + mm(2.5);
        for (const QString &l : passos) {
            texto(l, fPasso, kTinta, xTexto, yt, larguraTexto);
            yt += linhaPasso;
        }
        yt += mm(4);
        texto(u"Valor: "_s + F.valor, fValor, kTinta, xTexto, yt, larguraTexto);
        yt += metricas(fValor).lineSpacing() + mm(1);
        for (const QString &l : dados) {
            texto(l, fDado, kCinza, xTexto, yt, larguraTexto);
            yt += linhaDado;
        }

        y = topo + zona + alturaCima + zona;
        texto(u"PIX COPIA E COLA"_s, fRotulo, kCinza, zona, y, larguraCodigo);
        y += metricas(fRotulo).lineSpacing() + mm(1);
        for (const QString &l : codigo) {
            texto(l, fCodigo, kTinta, zona, y, larguraCodigo);
            y += metricas(fCodigo).lineSpacing();
        }
        y = topo + alturaBloco;
        return true;
    }
};

} // namespace

namespace documentos {

QString SalvarFaturaComoPdf(const RegistroFatura &registro, const QString &pastaDados) {
    const RegistroFatura &r = registro;
    // Everything is built before the file is touched: a payload banks refuse ends here.
    FaturaPdf f;
    f.payload = payloadFatura(r);
    f.nome = r.nome_chave;
    f.cidade = r.cidade;
    f.identificador = r.identificador;
    f.emissao = formatarData(r.data_emissao);
    f.vencimento = formatarData(r.data_vencimento);
    f.cliente = r.nome_cliente;
    f.email = r.email;
    f.telefone = r.telefone;
    f.descricao = r.descricao_fatura;
    f.detalhes = r.detalhes;
    f.valor = u"R$ "_s + formatarValor(r.valor);
    f.status = r.status.toLongLong();
    if (f.status == storage::codigo(StatusFatura::Pendente)) {
        const QDate vence = r.data_vencimento.typeId() == QMetaType::QDateTime
                                ? r.data_vencimento.toDateTime().date()
                                : QDate::fromString(r.data_vencimento.toString().trimmed().left(10),
                                                    u"yyyy-MM-dd"_s);
        if (vence.isValid() && vence < QDate::currentDate())
            f.vencidaEm = u"VENCIDA em "_s + vence.toString(u"dd/MM/yyyy"_s);
    }
    f.chave = TPayload().FormatarBonito(r.chave);
    f.tipo = r.tipo;

    const QString caminho = caminhoDocumento(r, pastaDados, u"pdf"_s);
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
        pdf.setTitle(u"Fatura "_s + f.identificador);
        pdf.setCreator(u"Talvo"_s);
        // A first run without painting counts the pages for the "Página 1 de N" footers.
        DesenhoPdf contagem(pdf, nullptr, f, 0);
        contagem.desenhar();
        QPainter p;
        gravou = p.begin(&pdf);
        if (gravou) {
            p.setRenderHint(QPainter::Antialiasing);
            DesenhoPdf desenho(pdf, &p, f, contagem.paginas());
            gravou = desenho.desenhar();
            gravou = p.end() && gravou;
        }
    }
    const QString erro = gravou ? platform::concluirGravacao(arquivo) : arquivo.errorString();
    if (!gravou || !erro.isEmpty())
        throw FaturaError(u"Não foi possível gravar o PDF da fatura \"%1\": %2"_s
                              .arg(nativo, platform::motivoDaFalhaAoGravar(caminho, erro))
                              .toStdString());
    return caminho;
}

DadosEnvio LerDadosEnvio(const RegistroFatura &registro) {
    const RegistroFatura &r = registro;
    DadosEnvio d;
    d.identificador = r.identificador;
    d.cliente = r.nome_cliente;
    d.email = r.email;
    d.telefone = r.telefone;
    d.descricao = r.descricao_fatura;
    // Messages go to Brazilians whatever this machine's settings: always the decimal comma.
    d.valor = u"R$ "_s + TPayload::FormatMoeda(pix::textoValor(r.valor)).replace(u'.', u',');
    d.status = r.status;
    const QVariant &vencimento = r.data_vencimento;
    if (vencimento.typeId() == QMetaType::QDateTime)
        d.vencimento = vencimento.toDateTime().date();
    else if (vencimento.isValid() && !vencimento.isNull())
        d.vencimento = QDateTime::fromString(vencimento.toString().trimmed(), Qt::ISODate).date();
    d.recebedor = r.nome_chave;
    d.payload = payloadFatura(r);
    return d;
}

QString GerarTextoLembrete(const RegistroFatura &registro) {
    const DadosEnvio d = LerDadosEnvio(registro);
    return TEnvioFatura::TextoLembrete(
        {d.cliente, d.identificador, d.descricao, d.valor, d.vencimento, d.payload, d.recebedor});
}

} // namespace documentos
