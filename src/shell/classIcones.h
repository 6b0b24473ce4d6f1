#pragma once

#include <QIcon>
#include <QPixmap>

// The program's own pictures, drawn at run time so that no image file has to travel with it.
namespace Icones {

QPixmap logo(); // 500 x 195, for the splash window
QIcon gerarQR();
QIcon chaves();
QIcon faturas();
QIcon tutorial();
QIcon recarregar();
QIcon apagarLog();
QIcon noChave();   // key node of the key tree
QIcon noDetalhe(); // detail node of the key tree
QIcon aplicacao(); // window icon

} // namespace Icones
