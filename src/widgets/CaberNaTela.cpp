#include "widgets/CaberNaTela.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QRect>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace {

constexpr char kJaCoube[] = "talvoCaberNaTela";

bool tratar(const QWidget *janela) {
    if (!janela->isWindow() || janela->isMaximized() || janela->isFullScreen())
        return false;
    const Qt::WindowType tipo = janela->windowType();
    return tipo == Qt::Window || tipo == Qt::Dialog || tipo == Qt::Sheet || tipo == Qt::Tool;
}

class CaberNaTela : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override {
        if (evento->type() == QEvent::Show && alvo->isWidgetType()) {
            auto *janela = static_cast<QWidget *>(alvo);
            if (tratar(janela) && !janela->property(kJaCoube).toBool()) {
                janela->setProperty(kJaCoube, true);
                const QScreen *tela =
                    janela->screen() ? janela->screen() : QGuiApplication::primaryScreen();
                if (tela)
                    caberNaTela(janela, tela->availableGeometry());
            }
        }
        return QObject::eventFilter(alvo, evento);
    }
};

// Puts the window's contents, layout and all, into a scroll area that fills the window, for a
// layout that cannot shrink to the screen. The widgets keep their names and their place among
// the window's descendants.
bool envolverComRolagem(QWidget *janela) {
    QLayout *layout = janela->layout();
    if (!layout || qobject_cast<QMainWindow *>(janela) ||
        janela->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly))
        return false;
    auto *conteudo = new QWidget;
    conteudo->setObjectName(janela->objectName() + QStringLiteral("_conteudo"));
    conteudo->setLayout(layout); // takes the layout from the window, with its widgets
    auto *rolagem = new QScrollArea(janela);
    rolagem->setObjectName(janela->objectName() + QStringLiteral("_rolagem"));
    rolagem->setFrameShape(QFrame::NoFrame);
    // No stop of its own for the keyboard: Tab goes from control to control as before, and the
    // area scrolls to the one that takes the focus.
    rolagem->setFocusPolicy(Qt::NoFocus);
    rolagem->setAccessibleName(janela->windowTitle());
    rolagem->setWidgetResizable(true);
    rolagem->setWidget(conteudo);
    auto *novo = new QVBoxLayout(janela);
    novo->setContentsMargins(0, 0, 0, 0);
    novo->addWidget(rolagem);
    return true;
}

} // namespace

bool caberNaTela(QWidget *janela, const QRect &area) {
    const QRect dentro = janela->geometry();
    QRect quadro = janela->frameGeometry();
    // Before the system has framed the window its frame is not known: room for a title bar
    // and borders is kept all the same.
    QSize moldura(quadro.width() - dentro.width(), quadro.height() - dentro.height());
    if (moldura.height() <= 0) {
        const int borda = janela->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
        moldura =
            QSize(2 * borda, janela->style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * borda);
    }
    const QSize maximo(area.width() - moldura.width(), area.height() - moldura.height());
    if (dentro.width() > maximo.width() || dentro.height() > maximo.height()) {
        // Where the layout cannot shrink that far, its contents scroll.
        const QSize minimo = janela->minimumSizeHint().expandedTo(janela->minimumSize());
        if ((minimo.width() > maximo.width() || minimo.height() > maximo.height()) &&
            envolverComRolagem(janela))
            janela->layout()->activate(); // the window's minimum is now the scroll area's
        janela->resize(dentro.size().boundedTo(maximo)); // never below the layout's minimum
    }
    quadro = QRect(janela->frameGeometry().topLeft(), janela->size() + moldura);

    // Inside the area, or from its top left corner where it is still too large.
    const int x = std::max(area.left(), std::min(quadro.left(), area.right() + 1 - quadro.width()));
    const int y = std::max(area.top(), std::min(quadro.top(), area.bottom() + 1 - quadro.height()));
    if (x != quadro.left() || y != quadro.top())
        janela->move(x, y);
    return quadro.width() <= area.width() && quadro.height() <= area.height();
}

void instalarCaberNaTela(QCoreApplication *app) {
    app->installEventFilter(new CaberNaTela(app));
}
