#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Campos de ancho fijo del registro de una parcela (módulo GeneradorXml). Nunca cortan: un valor
// tan largo como el ancho, o más, va entero y sin recortar, y el registro crece.
QString RellenarCeros(const QString& texto, int ancho);
QString RellenarEspacios(const QString& texto, int ancho);

// Las mismas reglas sobre texto UTF-8, agregando al final de destino: el registro de un millón
// de parcelas se arma sin pasar por QString. El ancho se cuenta en caracteres.
void AgregarCeros(QByteArray& destino, QByteArrayView utf8, int ancho);
void AgregarEspacios(QByteArray& destino, QByteArrayView utf8, int ancho);
