#pragma once

#include <QByteArray>
#include <QtGlobal>

// The file and info headers of a 24-bit BMP picture of the size given, without its pixels: a
// picture whose header asks for more memory than Qt lets a picture take, in a few bytes.
inline QByteArray cabecalhoBmp(qint32 largura, qint32 altura) {
    QByteArray b;
    auto u16 = [&b](quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); };
    auto u32 = [&b](quint32 v) {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xff));
    };
    b.append("BM");
    u32(54);
    u32(0);
    u32(54);
    u32(40);
    u32(quint32(largura));
    u32(quint32(altura));
    u16(1);
    u16(24);
    for (int i = 0; i < 6; ++i)
        u32(0);
    return b;
}
