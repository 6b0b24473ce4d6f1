#include "widgets/EnterNoBotao.h"

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace {

class EnterNoBotao : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override {
        if (evento->type() == QEvent::KeyPress &&
            enterPressionaBotao(alvo, static_cast<QKeyEvent *>(evento)))
            return true;
        if (evento->type() == QEvent::FocusIn || evento->type() == QEvent::FocusOut)
            mostrarFocoDoBotaoPlano(alvo, evento->type() == QEvent::FocusIn);
        return QObject::eventFilter(alvo, evento);
    }

private:
    // The style draws no focus on a flat push button: while it has the focus it is drawn as
    // a raised one, whose focus the style does show.
    static void mostrarFocoDoBotaoPlano(QObject *alvo, bool entrou) {
        auto *botao = qobject_cast<QPushButton *>(alvo);
        if (!botao)
            return;
        static const char *const kPlano = "talvoPlanoSemFoco";
        if (entrou && botao->isFlat()) {
            botao->setProperty(kPlano, true);
            botao->setFlat(false);
        } else if (!entrou && botao->property(kPlano).toBool()) {
            botao->setProperty(kPlano, QVariant());
            botao->setFlat(true);
        }
    }
};

} // namespace

bool enterPressionaBotao(QObject *alvo, const QKeyEvent *tecla) {
    if (!tecla || (tecla->key() != Qt::Key_Return && tecla->key() != Qt::Key_Enter))
        return false;
    if (tecla->modifiers() & ~Qt::KeypadModifier)
        return false;
    // Check boxes and radio buttons keep Enter for their window, as on that platform.
    auto *botao = qobject_cast<QAbstractButton *>(alvo);
    if (!botao || !(qobject_cast<QPushButton *>(botao) || qobject_cast<QToolButton *>(botao)))
        return false;
    if (!botao->hasFocus() || !botao->isEnabled() || !botao->isVisible())
        return false;
    if (qobject_cast<QDialog *>(botao->window()))
        return false;
    // A held Enter presses once, like the first Space.
    if (!tecla->isAutoRepeat())
        botao->click();
    return true;
}

void instalarEnterNoBotao(QCoreApplication *app) {
    const QString nome = QStringLiteral("talvoEnterNoBotao");
    if (!app || app->findChild<QObject *>(nome, Qt::FindDirectChildrenOnly))
        return;
    auto *filtro = new EnterNoBotao(app);
    filtro->setObjectName(nome);
    app->installEventFilter(filtro);
}
