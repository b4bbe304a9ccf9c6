#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "support/Entorno.h"

// Ayudantes de las pruebas de resultados: parcelas cargadas escritas directamente y lectura de
// los paquetes con unzip, un programa aparte del que se prueba.
namespace paquete {

// Una parcela del lote con todos sus campos: los que no vienen en valores toman un valor
// cargado de muestra (planilla 1, partido 55, partida 1, cargada).
void parcela(Entorno& e, qint32 lote, const QVariantMap& valores = {});
qint64 contar(Entorno& e, const QString& sql);
// El lote 1 con n parcelas cargadas (planillas de 25), elegido en la sesión como lo deja la
// lista de lotes. Devuelve false si el entorno no arrancó.
bool loteCargado(Entorno& e, int n);

// Lo que unzip ve de un paquete final.
struct Leido {
    QStringList entradas;    // del paquete final, como las lista unzip -Z1
    QStringList interiores;  // del paquete interior
    QByteArray datos;        // el documento de datos
    QByteArray control;      // el documento de control
    QString error;           // vacío si unzip leyó todo
};
Leido leer(const QString& paqueteFinal);
// Nombres de la lista de unzip -l (la columna Name).
QStringList listar(const QString& zip);

// Textos de los elementos de ese nombre, en orden (el documento se decodifica según su
// declaración).
QStringList textos(const QByteArray& documento, const QString& elemento);
// Nombres de los elementos en orden de documento, con su nivel ("DDJJ-CALIX", " DATOS-CONTROL").
QStringList estructura(const QByteArray& documento);

// Archivos y carpetas de la carpeta, en orden.
QStringList archivos(const QString& carpeta);

// Lo que hay en una carpeta de destino: los paquetes finales ("Calix-….zip") con la clave de
// cada parcela que llevan (sus primeros 19 caracteres), y lo demás.
struct Destino {
    int paquetes = 0;
    QStringList claves;
    QStringList otros;
    QString error;  // el primer paquete que unzip no leyó entero
};
Destino leerDestino(const QString& carpeta);

}  // namespace paquete
