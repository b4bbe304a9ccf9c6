#include "output/Relleno.h"

namespace {

qsizetype caracteres(QByteArrayView utf8) {
    qsizetype n = 0;
    for (char c : utf8) {
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return n;
}

// Como Trim: sólo blancos, a los dos lados.
QByteArrayView sinBlancos(QByteArrayView t) {
    while (!t.isEmpty() && t.front() == ' ') {
        t = t.sliced(1);
    }
    while (!t.isEmpty() && t.back() == ' ') {
        t.chop(1);
    }
    return t;
}

}  // namespace

void AgregarCeros(QByteArray& destino, QByteArrayView utf8, int ancho) {
    if (caracteres(utf8) >= ancho) {
        destino += utf8;
        return;
    }
    // Los últimos "ancho" caracteres de ceros + texto: el recorte sólo acorta, así que son los
    // ceros que faltan y el texto entero (también el signo de un negativo: -5 da 0-5).
    const QByteArrayView t = sinBlancos(utf8);
    destino.append(ancho - caracteres(t), '0');
    destino += t;
}

void AgregarEspacios(QByteArray& destino, QByteArrayView utf8, int ancho) {
    if (caracteres(utf8) >= ancho) {
        destino += utf8;
        return;
    }
    const QByteArrayView t = sinBlancos(utf8);
    destino += t;
    destino.append(ancho - caracteres(t), ' ');
}

QString RellenarCeros(const QString& texto, int ancho) {
    QByteArray r;
    AgregarCeros(r, texto.toUtf8(), ancho);
    return QString::fromUtf8(r);
}

QString RellenarEspacios(const QString& texto, int ancho) {
    QByteArray r;
    AgregarEspacios(r, texto.toUtf8(), ancho);
    return QString::fromUtf8(r);
}
