#pragma once

// Piezas internas de la migración entre el archivo y el servidor: qué tablas se mudan y cómo se
// leen y resumen sus filas, igual en los dos motores. No es parte de la interfaz de data/.

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <utility>
#include <vector>

class CBaseDatos;
class Sentencia;

namespace migracion::detalle {

// Cómo se leen, se escriben y se resumen los valores de una columna en los dos motores.
enum class Clase {
    Entero,
    Real,
    Texto,
    // Los valores de antes y después del historial: en el archivo con su tipo, en el servidor
    // como texto.
    Cualquiera
};

struct Columna {
    QString nombre;
    Clase clase;
};

struct Tabla {
    QString nombre;
    QList<Columna> columnas;
    QStringList orden;  // el orden de lectura: la clave, o el rowid si no tiene
    // Las tablas del esquema conservan su rowid (en el servidor, la columna rowid): el orden de
    // las filas sin clave y la identidad que usa el listado no cambian al mudarse.
    bool conRowid = false;
    QString identidad;  // columna de identidad en el servidor, que sigue después de la copia
    bool porLote = false;
};

using ClaveLote = std::pair<qint64, qint32>;

struct Acumulado {
    qint64 filas = 0;
    QCryptographicHash resumen{QCryptographicHash::Sha256};
};

struct Lectura {
    qint64 filas = 0;
    QByteArray resumen;
};

struct Lado {
    std::map<QString, Lectura> tablas;
    std::map<ClaveLote, Acumulado> lotes;
};

// Todas las tablas de la base menos ReservaParcela.
const QList<Tabla>& tablas();
// Los códigos de columna del historial cuyo valor es un entero en Parcelas.
const std::vector<bool>& columnasEnteras();
QString listaColumnas(const Tabla& t);
// Un real en la forma más corta que vuelve al mismo número.
QByteArray textoReal(double d);
// Lee la tabla entera en orden, la resume y entrega cada fila a porFila (la copia).
Lectura recorrer(CBaseDatos& base, const Tabla& t, Lado& lado,
                 const std::function<void(Sentencia&)>& porFila = {});

}  // namespace migracion::detalle
