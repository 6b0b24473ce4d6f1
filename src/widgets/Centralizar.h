#pragma once

class QWidget;

// Puts a top-level window in the middle of the usable area of a screen: the screen of
// `referencia` when given (the window that opened it), otherwise the window's own screen.
void centralizarNaTela(QWidget *janela, const QWidget *referencia = nullptr);
