#include "invoices/unFraResumoFaturas.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLocale>
#include <QScreen>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "db/Connection.h"
#include "db/DataSet.h"
#include "shell/unDtmPrincipal.h"

using namespace Qt::StringLiterals;

namespace {

// The list's own colours: pending in orange, late in red, paid in green.
const QColor kLaranja(243, 92, 1);
const QColor kVermelho(220, 0, 0);
const QColor kVerde(0, 128, 0);

const QString kSemValor = u"—"_s;
constexpr int kAlturaGrafico = 220;
constexpr int kAlturaMinimaGrafico = 110;
constexpr int kMarcasValores = 5; // the value axis' own default
// Below this height the legend goes to the right of the bars, leaving the height to them.
constexpr int kAlturaLegendaAoLado = 190;
const QString kDicaBanda = u"Todas as faturas, qualquer que seja o filtro da lista"_s;

QLabel *rotulo(const QString &texto, QWidget *pai) {
    auto *l = new QLabel(texto, pai);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * 0.9);
    l->setFont(f);
    l->setStyleSheet(u"color: rgb(90, 90, 90);"_s);
    return l;
}

QLabel *valor(const QString &nome, const QColor &cor, QWidget *pai) {
    auto *l = new QLabel(kSemValor, pai);
    l->setObjectName(nome);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.15);
    l->setFont(f);
    l->setStyleSheet(u"color: %1;"_s.arg(cor.name()));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace

TfraResumoFaturas::TfraResumoFaturas(QWidget *parent) : QFrame(parent) {
    setObjectName(u"pnResumo"_s);
    setFrameShape(QFrame::NoFrame);
    // Never taller than its contents: the list gets whatever height there is to spare.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    setStyleSheet(u"#pnResumo { border-top: 1px solid rgb(220, 220, 220); }"_s);
    setToolTip(kDicaBanda);

    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(8, 6, 8, 6);
    coluna->setSpacing(4);

    auto *linha = new QHBoxLayout;
    linha->setSpacing(28);
    coluna->addLayout(linha);

    const auto figura = [&](QLabel *titulo, QLabel *numero, const QString &dica) {
        auto *grade = new QVBoxLayout;
        grade->setSpacing(0);
        grade->addWidget(titulo);
        grade->addWidget(numero);
        titulo->setToolTip(dica);
        numero->setToolTip(dica);
        numero->setAccessibleName(titulo->text());
        linha->addLayout(grade);
    };

    lbAReceber = valor(u"lbAReceber"_s, kLaranja, this);
    figura(rotulo(u"A receber"_s, this), lbAReceber,
           u"Faturas pendentes ou vencidas, ainda não pagas"_s);
    lbVencido = valor(u"lbVencido"_s, kVermelho, this);
    figura(rotulo(u"Vencido"_s, this), lbVencido,
           u"Faturas marcadas como vencidas ou pendentes com o vencimento já passado"_s);
    lbRecebidoMesTitulo = rotulo(u"Recebido no mês"_s, this);
    lbRecebidoMesTitulo->setObjectName(u"lbRecebidoMesTitulo"_s);
    lbRecebidoMes = valor(u"lbRecebidoMes"_s, kVerde, this);
    figura(lbRecebidoMesTitulo, lbRecebidoMes, u"Faturas pagas neste mês"_s);
    linha->addStretch(1);

    btnGrafico = new QToolButton(this);
    btnGrafico->setObjectName(u"btnGrafico"_s);
    btnGrafico->setText(u"Gráfico por mês"_s);
    btnGrafico->setToolTip(
        u"Mostra ou esconde o gráfico mensal dos últimos 12 meses e dos próximos 3: recebido e a "
        u"receber"_s);
    btnGrafico->setCheckable(true);
    btnGrafico->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnGrafico->setArrowType(Qt::RightArrow);
    btnGrafico->setAutoRaise(true);
    btnGrafico->setFocusPolicy(Qt::StrongFocus);
    linha->addWidget(btnGrafico, 0, Qt::AlignVCenter);

    // The chart: received and still due by month, side by side.
    FRecebido = new QBarSet(u"Recebido"_s);
    FRecebido->setColor(kVerde);
    FRecebido->setBorderColor(kVerde);
    FAReceberMes = new QBarSet(u"A receber"_s);
    FAReceberMes->setColor(kLaranja);
    FAReceberMes->setBorderColor(kLaranja);
    auto *series = new QBarSeries;
    series->append(FRecebido);
    series->append(FAReceberMes);
    series->setBarWidth(0.75);

    // The view owns the chart, the chart its series and axes, the series its sets.
    FGrafico = new QChart;
    FGrafico->setAnimationOptions(QChart::NoAnimation);
    FGrafico->addSeries(series);
    FGrafico->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    FGrafico->setLocalizeNumbers(true);
    FGrafico->setMargins(QMargins(4, 4, 4, 4));
    FGrafico->setBackgroundRoundness(0);
    FGrafico->legend()->setAlignment(Qt::AlignTop);

    FEixoMeses = new QBarCategoryAxis;
    FGrafico->addAxis(FEixoMeses, Qt::AlignBottom);
    series->attachAxis(FEixoMeses);
    FEixoValores = new QValueAxis;
    // Localised numbers: the thousands dot of "R$ 12.000".
    FEixoValores->setLabelFormat(u"R$ %.0f"_s);
    FEixoValores->setMinorTickCount(0);
    FGrafico->addAxis(FEixoValores, Qt::AlignLeft);
    series->attachAxis(FEixoValores);

    // The month labels shrink to the width of their bars as the window narrows: cut, "mar/26"
    // would read "m...".
    connect(FGrafico, &QChart::plotAreaChanged, this, [this] {
        const Qt::Alignment lado =
            chtMeses && chtMeses->height() < kAlturaLegendaAoLado ? Qt::AlignRight : Qt::AlignTop;
        if (FGrafico->legend()->alignment() != lado)
            FGrafico->legend()->setAlignment(lado);
        ajustarRotulosMeses();
        ajustarMarcasValores();
    });

    chtMeses = new QChartView(FGrafico, this);
    chtMeses->setObjectName(u"chtMeses"_s);
    chtMeses->setRenderHint(QPainter::Antialiasing);
    chtMeses->setAccessibleName(u"Recebido e a receber por mês, últimos 12 meses e próximos 3"_s);
    // As tall as it likes where there is room; where there is not, it gives way to the list
    // down to a height that still shows its bars, and the divider above it can be dragged.
    chtMeses->setMinimumHeight(kAlturaMinimaGrafico);
    chtMeses->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    chtMeses->setFocusPolicy(Qt::NoFocus);
    chtMeses->setVisible(false);
    coluna->addWidget(chtMeses, 1);

    connect(btnGrafico, &QToolButton::toggled, this, &TfraResumoFaturas::btnGraficoClick);
    connect(FRecebido, &QBarSet::hovered, this,
            [this](bool sobre, int i) { barraSobMouse(sobre, i, FRecebido); });
    connect(FAReceberMes, &QBarSet::hovered, this,
            [this](bool sobre, int i) { barraSobMouse(sobre, i, FAReceberMes); });

    // Several changes in a row (a save posts, reads again and moves) make one computation;
    // a new filter or sort of the list, which changes no row, makes none.
    FAgendado.setSingleShot(true);
    FAgendado.setInterval(0);
    connect(&FAgendado, &QTimer::timeout, this, &TfraResumoFaturas::AtualizarSeMudou);
    if (dtmPrincipal && dtmPrincipal->qryFaturas)
        connect(dtmPrincipal->qryFaturas, &db::DataSet::dataChanged, this,
                &TfraResumoFaturas::agendar);
    // Another database opened on the same connection starts its counts afresh.
    if (dtmPrincipal && dtmPrincipal->fdConnection)
        connect(dtmPrincipal->fdConnection, &db::Connection::aboutToClose, this,
                [this] { FMarca = Marca(); });
}

TfraResumoFaturas::~TfraResumoFaturas() = default;

void TfraResumoFaturas::agendar() {
    FAgendado.start();
}

QDate TfraResumoFaturas::hoje() const {
    return FHoje.isValid() ? FHoje : QDate::currentDate();
}

TfraResumoFaturas::Marca TfraResumoFaturas::marcaAtual() const {
    Marca m;
    db::Connection *c = dtmPrincipal ? dtmPrincipal->fdConnection : nullptr;
    if (!c || !c->isOpen())
        return m;
    try {
        m.alteracoes = c->scalar(u"SELECT total_changes()"_s).toLongLong();
        m.versao = c->scalar(u"PRAGMA data_version"_s).toLongLong();
        m.dia = hoje();
    } catch (const std::exception &) {
        return Marca();
    }
    return m;
}

void TfraResumoFaturas::AtualizarSeMudou() {
    const Marca m = marcaAtual();
    if (m.alteracoes < 0 || !(m == FMarca))
        Atualizar();
}

void TfraResumoFaturas::Atualizar() {
    FAgendado.stop();
    // Called from a timer and from the window: nothing may leave here. A table that cannot
    // be summed leaves the list usable and says so in the band.
    try {
        if (!dtmPrincipal || !dtmPrincipal->fdConnection || !dtmPrincipal->fdConnection->isOpen())
            throw std::runtime_error("O banco de dados não está aberto.");
        FMarca = marcaAtual();
        FResumo = TResumoFaturas::Calcular(dtmPrincipal->fdConnection, hoje());
        FValido = true;
        mostrar();
    } catch (const std::exception &e) {
        FValido = false;
        FMarca = Marca();
        mostrarErro(QString::fromUtf8(e.what()));
    }
}

void TfraResumoFaturas::mostrar() {
    setToolTip(kDicaBanda);
    lbAReceber->setText(TResumoFaturas::FormatarValor(FResumo.aReceber));
    lbVencido->setText(TResumoFaturas::FormatarValor(FResumo.vencido));
    lbRecebidoMesTitulo->setText(u"Recebido em "_s + TResumoFaturas::NomeMes(FResumo.hoje));
    lbRecebidoMes->setAccessibleName(lbRecebidoMesTitulo->text());
    lbRecebidoMes->setText(TResumoFaturas::FormatarValor(FResumo.recebidoMes));

    QStringList rotulos;
    QList<qreal> recebido, aReceber;
    qint64 maior = 0;
    for (const TResumoMes &m : FResumo.meses) {
        rotulos << TResumoFaturas::RotuloMes(m.mes);
        recebido << qreal(m.recebido) / 100.0;
        aReceber << qreal(m.aReceber) / 100.0;
        maior = std::max({maior, m.recebido, m.aReceber});
    }
    if (FEixoMeses->categories() != rotulos) {
        FEixoMeses->clear();
        FEixoMeses->append(rotulos);
        ajustarRotulosMeses();
    }
    FRecebido->remove(0, FRecebido->count());
    FRecebido->append(recebido);
    FAReceberMes->remove(0, FAReceberMes->count());
    FAReceberMes->append(aReceber);
    FEixoValores->setRange(0, std::max(100.0, qreal(maior) / 100.0 * 1.05));
    FEixoValores->setTickCount(kMarcasValores); // rounded from the full count, not a thinned one
    FEixoValores->applyNiceNumbers();
    FMarcasValores = FEixoValores->tickCount();
    ajustarMarcasValores();
}

void TfraResumoFaturas::ajustarRotulosMeses() {
    const QStringList rotulos = FEixoMeses->categories();
    if (rotulos.isEmpty())
        return;
    const qreal largura = FGrafico->plotArea().width() / qreal(rotulos.size());
    QFont fonte = FEixoMeses->labelsFont();
    if (FFonteMeses <= 0)
        FFonteMeses = fonte.pointSizeF() > 0 ? fonte.pointSizeF() : 9;
    const auto maisLargo = [&rotulos](const QFont &f) {
        const QFontMetricsF m(f);
        qreal maior = 0;
        for (const QString &r : rotulos)
            maior = std::max(maior, m.horizontalAdvance(r));
        return maior;
    };
    // What the axis keeps free around a label: a label wider than its bars less this is cut.
    constexpr qreal kFolga = 14;
    qreal tamanho = FFonteMeses;
    fonte.setPointSizeF(tamanho);
    while (tamanho > 6 && maisLargo(fonte) + kFolga > largura) {
        tamanho -= 0.5;
        fonte.setPointSizeF(tamanho);
    }
    // Too narrow even in small type: the labels stand upright.
    const int angulo = maisLargo(fonte) + kFolga > largura ? -90 : 0;
    if (fonte != FEixoMeses->labelsFont())
        FEixoMeses->setLabelsFont(fonte);
    if (FEixoMeses->labelsAngle() != angulo)
        FEixoMeses->setLabelsAngle(angulo);
}

void TfraResumoFaturas::ajustarMarcasValores() {
    // A short chart has room for fewer value labels: crowded, each would show as "...".
    const qreal altura = FGrafico->plotArea().height();
    if (altura <= 0 || FMarcasValores < 2)
        return;
    const qreal linha = QFontMetricsF(FEixoValores->labelsFont()).height();
    const int cabem = std::max(2, int(altura / (linha * 1.5)) + 1);
    const int marcas = std::min(FMarcasValores, cabem);
    if (FEixoValores->tickCount() != marcas)
        FEixoValores->setTickCount(marcas);
}

void TfraResumoFaturas::mostrarErro(const QString &motivo) {
    for (QLabel *l : {lbAReceber, lbVencido, lbRecebidoMes})
        l->setText(kSemValor);
    setToolTip(u"Não foi possível calcular o resumo das faturas: "_s + motivo);
}

void TfraResumoFaturas::btnGraficoClick(bool mostrar) {
    btnGrafico->setArrowType(mostrar ? Qt::DownArrow : Qt::RightArrow);
    // The chart adds to the window's height, as far as the screen allows, rather than taking
    // it from the list; hidden again, it gives back what it added.
    QWidget *janela = window();
    const bool crescer =
        janela != this && !(janela->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    // Hidden, the band is no taller than its figures; shown, the chart takes what it is given.
    setSizePolicy(QSizePolicy::Preferred, mostrar ? QSizePolicy::Preferred : QSizePolicy::Maximum);
    if (mostrar) {
        chtMeses->setVisible(true);
        FAcrescimo = 0;
        if (crescer) {
            const QScreen *tela = janela->screen();
            const int limite = tela ? tela->availableGeometry().height() -
                                          (janela->frameGeometry().height() - janela->height())
                                    : janela->height() + kAlturaGrafico;
            const int acrescimo = std::max(0, std::min(kAlturaGrafico, limite - janela->height()));
            // What the window really grew by: its own maximum height may stop it short.
            const int antes = janela->height();
            const int moldura = janela->frameGeometry().height() - antes;
            if (acrescimo > 0)
                janela->resize(janela->width(), antes + acrescimo);
            FAcrescimo = std::max(0, janela->height() - antes);
            // Grown downwards past the screen's edge, the window moves up into it: the buttons
            // at its foot stay in sight.
            if (tela && FAcrescimo > 0) {
                const QRect area = tela->availableGeometry();
                const int fundo = janela->frameGeometry().top() + janela->height() + moldura;
                if (fundo > area.bottom() + 1)
                    janela->move(janela->frameGeometry().left(),
                                 std::max(area.top(), janela->frameGeometry().top() -
                                                          (fundo - area.bottom() - 1)));
            }
        }
    } else {
        chtMeses->setVisible(false);
        if (crescer && FAcrescimo > 0)
            janela->resize(janela->width(),
                           std::max(janela->minimumHeight(), janela->height() - FAcrescimo));
        FAcrescimo = 0;
    }
}

int TfraResumoFaturas::alturaDesejada() const {
    const int minima = minimumSizeHint().height();
    return chtMeses->isVisibleTo(this) ? minima - chtMeses->minimumHeight() + kAlturaGrafico
                                       : minima;
}

void TfraResumoFaturas::barraSobMouse(bool sobre, int indice, QBarSet *conjunto) {
    if (!sobre || indice < 0 || indice >= FResumo.meses.size()) {
        QToolTip::hideText();
        return;
    }
    const TResumoMes &m = FResumo.meses.at(indice);
    const qint64 centavos = conjunto == FRecebido ? m.recebido : m.aReceber;
    QToolTip::showText(QCursor::pos(), TResumoFaturas::NomeMes(m.mes) + u" de "_s +
                                           QString::number(m.mes.year()) + u"\n"_s +
                                           conjunto->label() + u": "_s +
                                           TResumoFaturas::FormatarValor(centavos));
}
