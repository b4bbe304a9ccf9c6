#include "data/TablasMigracion.h"

#include <QLocale>
#include <charconv>
#include <cmath>

#include "data/GeneraBase.h"
#include "data/TablasHistorial.h"
#include "data/TablasPlanillas.h"
#include "services/CBaseDatos.h"
#include "services/CopiaServidor.h"
#include "services/Transaccion.h"

namespace migracion::detalle {

Clase claseDe(TipoCampo tipo) {
    switch (tipo) {
        case TipoCampo::Doble:
            return Clase::Real;
        case TipoCampo::Entero:
        case TipoCampo::EnteroLargo:
        case TipoCampo::SiNo:
            return Clase::Entero;
        case TipoCampo::FechaHora:
        case TipoCampo::Texto:
            break;
    }
    return Clase::Texto;
}

Tabla deDefinicion(const TablaDef& d) {
    Tabla t{d.nombre, {}, d.clave, true, QStringLiteral("rowid"), false};
    for (const CampoDef& c : d.campos) {
        t.columnas.append({c.nombre, claseDe(c.tipo)});
    }
    if (t.orden.isEmpty()) {
        t.orden << QStringLiteral("rowid");
    }
    // Los lotes son los de Varesta y los que tienen parcelas.
    t.porLote = d.nombre == QLatin1String("Varesta") || d.nombre == QLatin1String("Parcelas");
    return t;
}

Tabla historialDe(const char* nombre, const QStringList& enteras, const QStringList& otras,
                  Clase claseOtras, const QStringList& orden, const char* identidad) {
    Tabla t{QString::fromLatin1(nombre), {}, orden, false, QString::fromLatin1(identidad), false};
    for (const QString& c : enteras) {
        t.columnas.append({c, Clase::Entero});
    }
    for (const QString& c : otras) {
        t.columnas.append({c, claseOtras});
    }
    return t;
}

// Todas las tablas de la base menos ReservaParcela.
const QList<Tabla>& tablas() {
    static const QList<Tabla> lista = [] {
        QList<Tabla> l;
        for (const TablaDef& d : EsquemaLocal()) {
            l << deDefinicion(d);
        }
        l << deDefinicion(TablaGeneracionEnCurso());
        const QString id = QStringLiteral("id");
        l << historialDe("HistorialOperadores", {id}, {QStringLiteral("nombre")}, Clase::Texto,
                         {id}, "id");
        l << historialDe(
            "HistorialEventos",
            {id, QStringLiteral("entidad"), QStringLiteral("lote"), QStringLiteral("planilla"),
             QStringLiteral("partido"), QStringLiteral("partida"), QStringLiteral("parcela"),
             QStringLiteral("operador"), QStringLiteral("instante"), QStringLiteral("tipo"),
             QStringLiteral("referencia"), QStringLiteral("cantidad")},
            {QStringLiteral("detalle")}, Clase::Texto, {id}, "id");
        l << historialDe("HistorialCambios", {QStringLiteral("evento"), QStringLiteral("columna")},
                         {QStringLiteral("antes"), QStringLiteral("despues")}, Clase::Cualquiera,
                         {QStringLiteral("evento"), QStringLiteral("columna")}, "");
        for (const TablaDef& d : supervision::TablasSupervision()) {
            l << deDefinicion(d);
        }
        l << deDefinicion(planillas::TablaPlanillaEstado());
        return l;
    }();
    return lista;
}

// Los códigos de columna del historial cuyo valor es un entero en Parcelas: en el servidor
// viajan como texto y al volver al archivo se guardan otra vez como enteros, como los escribe
// el historial.
const std::vector<bool>& columnasEnteras() {
    static const std::vector<bool> enteras = [] {
        std::vector<bool> v;
        const TablaDef& parcelas = TablaEsquema(QStringLiteral("Parcelas"));
        for (const QString& nombre : historial::ColumnasSeguidas()) {
            bool entera = false;
            for (const CampoDef& c : parcelas.campos) {
                if (c.nombre == nombre) {
                    entera = claseDe(c.tipo) == Clase::Entero;
                }
            }
            v.push_back(entera);
        }
        return v;
    }();
    return enteras;
}

QString listaColumnas(const Tabla& t) {
    QStringList nombres;
    if (t.conRowid) {
        nombres << QStringLiteral("rowid");
    }
    for (const Columna& c : t.columnas) {
        nombres << c.nombre;
    }
    return nombres.join(QStringLiteral(", "));
}

// La lectura en el orden de la clave. El servidor ordena los textos por su intercalación; con
// "C" los ordena por bytes, como el archivo.
QString sentenciaLectura(const Tabla& t, const Motor& motor) {
    QStringList orden;
    for (const QString& o : t.orden) {
        bool texto = false;
        for (const Columna& c : t.columnas) {
            texto = texto || (c.nombre == o && c.clase == Clase::Texto);
        }
        orden << (texto ? motor.OrdenBinario(o) : o);
    }
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
        .arg(listaColumnas(t), t.nombre, orden.join(QStringLiteral(", ")));
}

// ---- Forma canónica de una fila: la misma en los dos motores. Cada valor como texto (los
// enteros en decimal, los reales en la forma más corta que vuelve al mismo número, los textos en
// UTF-8 con \, tabulador y saltos escapados), nulo como \N, separados por tabuladores; la fila
// termina con un salto.

QByteArray textoReal(double d) {
    return QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
}

void anexarEntero(QByteArray& linea, qint64 n) {
    char cifras[24];
    const auto fin = std::to_chars(cifras, cifras + sizeof cifras, n).ptr;
    linea.append(cifras, fin - cifras);
}

void valorCanonico(QByteArray& linea, const QVariant& v) {
    if (v.isNull()) {
        linea += "\\N";
        return;
    }
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            anexarEntero(linea, v.toLongLong());
            return;
        case QMetaType::Double:
            linea += textoReal(v.toDouble());
            return;
        default:
            CopiaServidor::Escapar(linea, v.toString().toUtf8());
    }
}

void campoCanonico(QByteArray& linea, const Sentencia& s, int i, Clase clase) {
    switch (clase) {
        case Clase::Entero:
            if (const auto n = s.enteroGuardado(i)) {
                anexarEntero(linea, *n);
            } else {
                valorCanonico(linea, s.columna(i));
            }
            return;
        case Clase::Real: {
            const QVariant v = s.columna(i);
            if (v.isNull()) {
                linea += "\\N";
            } else {
                linea += textoReal(v.toDouble());
            }
            return;
        }
        case Clase::Texto: {
            const QByteArrayView t = s.textoUtf8(i);
            if (t.data() == nullptr) {
                linea += "\\N";
            } else {
                CopiaServidor::Escapar(linea, t);
            }
            return;
        }
        case Clase::Cualquiera:
            valorCanonico(linea, s.columna(i));
            return;
    }
}

// ---- Resúmenes

// Lee la tabla entera en orden, la resume y entrega cada fila a porFila (la copia).
Lectura recorrer(CBaseDatos& base, const Tabla& t, Lado& lado,
                 const std::function<void(Sentencia&)>& porFila) {
    Sentencia s(base, sentenciaLectura(t, base.motor()));
    const int desde = t.conRowid ? 1 : 0;
    const bool parcelas = t.nombre == QLatin1String("Parcelas");
    QCryptographicHash resumen(QCryptographicHash::Sha256);
    QByteArray linea;
    Lectura lectura;
    Acumulado* lote = nullptr;
    ClaveLote claveActual{-1, -1};
    while (s.paso()) {
        linea.resize(0);  // conserva la memoria de la fila anterior
        for (int i = 0; i < t.columnas.size(); ++i) {
            if (i > 0) {
                linea += '\t';
            }
            campoCanonico(linea, s, desde + i, t.columnas[i].clase);
        }
        linea += '\n';
        // Las parcelas se resumen por lote (más abajo); el de la tabla sale de los de sus lotes.
        if (!parcelas) {
            resumen.addData(linea);
        }
        ++lectura.filas;
        if (t.porLote) {
            // cuit y numero son las dos primeras columnas.
            const ClaveLote clave{std::llround(s.columna(desde).toDouble()),
                                  static_cast<qint32>(s.columna(desde + 1).toLongLong())};
            if (!lote || clave != claveActual) {
                lote = &lado.lotes[clave];
                claveActual = clave;
            }
            if (parcelas) {
                ++lote->filas;
                lote->resumen.addData(linea);
            }
        }
        if (porFila) {
            porFila(s);
        }
    }
    if (parcelas) {
        for (auto& [clave, acumulado] : lado.lotes) {
            resumen.addData(acumulado.resumen.result());
        }
    }
    lectura.resumen = resumen.result().toHex();
    lado.tablas[t.nombre] = lectura;
    return lectura;
}

}  // namespace migracion::detalle
