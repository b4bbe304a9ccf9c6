#pragma once

#include <QDate>
#include <QString>

// Los nombres de los archivos de resultados: los usan la generación y el empaquetado.
namespace salida {

// "Calix-" + fecha "yyyyMMdd" + "#" + secuencia de dos cifras o más, según los archivos de la
// carpeta cuyo nombre empieza con "Calix-" + fecha (sin mirar mayúsculas, en orden de nombre).
QString NombreBaseSalida(const QString& carpeta, const QDate& fecha);
// El nombre base con la primera secuencia, desde la suya, que deja libre en la carpeta el
// nombre base + resto (sin mirar mayúsculas): un paquete no pisa a otro.
QString NombreBaseLibre(const QString& carpeta, const QString& nombreBase, const QString& resto);

}  // namespace salida
