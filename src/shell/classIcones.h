#pragma once

#include <QIcon>
#include <QPixmap>
#include <QRectF>

class QPainter;

// The program's own pictures, drawn at run time so that no image file has to travel with it.
namespace Icones {

QPixmap logo(); // 500 x 195, for the splash window
QIcon gerarQR();
QIcon chaves();
QIcon faturas();
QIcon lerPix(); // a QR mark under a magnifying glass
QIcon tutorial();
QIcon recarregar();
QIcon apagarLog();
QIcon noChave();   // key node of the key tree
QIcon noDetalhe(); // detail node of the key tree
QIcon aplicacao(); // window icon

// The logo's mark, a rounded green tile carrying a white QR-like pattern, filling the square
// `quadrado`. The logo, the window icon and the icons of an installation all draw it.
void pintarMarca(QPainter &p, const QRectF &quadrado);

} // namespace Icones
