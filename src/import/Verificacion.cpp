/*
 * Checks a parcel file in three passes before its data is used: loading counts the lines and looks
 * for UTF-8, format compares line lengths with the layout, and types tests each field of each
 * line. Each pass reads the file from the start with its own LectorLineas and reports through the
 * shared Corrida. Loading must go first, because it leaves in lineasLeidas the progress limit of
 * the other two and returns the line number that the format pass receives as lineaUtf8. The format
 * pass empties the results list and the types pass adds to it, so their order matters too.
 */
#include "import/Verificacion.h"

#include <QHash>
#include <cmath>
#include <limits>

#include "data/Sesion.h"
#include "import/Corrida.h"
#include "import/CorteCampos.h"
#include "import/FormatoImportacion.h"
#include "import/LectorLineas.h"
#include "import/Valores.h"
#include "services/ErrorBase.h"

namespace {

const QString kSalto = QStringLiteral("\r\n");
// Highest value accepted in a Doble field; the limit itself passes.
constexpr double kMaximoDoble = 9999999999999.99;

// Un número del formato como lo escribe el sistema (coma decimal).
QString textoNumero(const QVariant& v) {
    const double d = v.toDouble();
    // Whole values go through an integer so that they come out without decimals or exponent: 5.0
    // gives "5" and 2.5 gives "2,5". The 1e15 limit also keeps the cast within range.
    if (std::floor(d) == d && std::fabs(d) < 1e15) {
        return QString::number(static_cast<qint64>(d));
    }
    return QString::number(d, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Decides whether a possible value is compared and written as a number or as text; types outside
// this list, such as a bool, go as text.
bool esNumeroVariante(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            return true;
        default:
            return false;
    }
}

QString textoValorPosible(const QVariant& v) {
    if (v.isNull()) {
        return QString();
    }
    return esNumeroVariante(v) ? textoNumero(v) : v.toString();
}

// Numbers are compared by value, so "01" and "1,0" both match 1. Texts must be identical, with
// case and spaces included, and a null possible value matches nothing.
bool coincideIndice(const QVariant& posible, QStringView valor) {
    if (esNumeroVariante(posible)) {
        double d = 0;
        return LeerNumero(valor, d) && d == posible.toDouble();
    }
    return !posible.isNull() && QStringView(posible.toString()) == valor;
}

QString prefijoTipos(qint64 linea) {
    return QStringLiteral("Error en linea ") + QString::number(linea) + QStringLiteral(": ") +
           QStringLiteral(" Tipo de registro '") + QStringLiteral("', ");
}

// Punto de control de las pasadas de carga y de formato: corre los eventos (allí llega ESC) y
// dice si se pidió cancelar.
bool cancelaPasada(Corrida& c, LectorLineas& lector) {
    c.permitirEventos();
    // The flag is read after running the events, so an ESC handled in that same call stops the
    // pass at this line and not at the next one.
    if (!c.cancelar) {
        return false;
    }
    lector.Cerrar();
    return true;
}

enum class Tipo { EnteroLargo, Entero, Doble, Texto, Numero, Booleano, Fecha, Cuit, Otro };

// The name must match exactly, with accents, capitals and parentheses; ReglaCampo trims it
// beforehand. A name that is not in the table gives Otro, which probarCampo handles apart.
Tipo tipoDe(const QString& tipo) {
    static const QHash<QString, Tipo> tipos{
        {QStringLiteral("Numerico(Entero Largo)"), Tipo::EnteroLargo},
        {QStringLiteral("Numerico(Entero)"), Tipo::Entero},
        {QStringLiteral("Numerico(Doble)"), Tipo::Doble},
        {QStringLiteral("Texto"), Tipo::Texto},
        {QStringLiteral("Número"), Tipo::Numero},
        {QStringLiteral("Booleano"), Tipo::Booleano},
        {QStringLiteral("Fecha"), Tipo::Fecha},
        {QStringLiteral("CUIT"), Tipo::Cuit}};
    return tipos.value(tipo, Tipo::Otro);
}

// Lo que la pasada de tipos necesita de una fila del formato, calculado una vez por pasada.
struct ReglaCampo {
    // Members are initialized in the order of their declaration, not of this list: nombreTipo must
    // stay declared before tipo, which is worked out from it.
    explicit ReglaCampo(const CampoFormato& c)
        : campo(c),
          concepto(c.conCepto.trimmed()),
          nombreTipo(c.tipo.trimmed()),
          tipo(tipoDe(nombreTipo)),
          hayMi(!c.valorMi.isNull()),
          hayMa(!c.valorMa.isNull()),
          mi(c.valorMi.toDouble()),
          ma(c.valorMa.toDouble()) {}
    CampoFormato campo;
    QString concepto;
    QString nombreTipo;
    Tipo tipo;
    // These flags are needed because a null limit converts to 0, which is also a valid limit.
    bool hayMi;
    bool hayMa;
    double mi;
    double ma;
};

// EsNumerico decides whether the text is a number, but the value compared is the one NumeroInicial
// reads, which stops at the comma: "12,5" is accepted and compared as 12. Both ends of the range
// are included.
bool enRango(QStringView v, double minimo, double maximo) {
    if (!EsNumerico(v)) {
        return false;
    }
    const double numero = NumeroInicial(v);
    return numero >= minimo && numero <= maximo;
}

// State of one whole types pass: a single instance serves all the lines, so hayError stays true
// from the first error on and the index lists are kept from one line to the next.
struct PruebaTipos {
    Corrida& c;
    QHash<int, QList<ValorIndice>> indices;
    bool hayError = false;
    QString copia;  // la de normalizarDecimal, una para toda la pasada

    void error(const QString& mensaje) {
        c.agregarResultado(mensaje);
        hayError = true;
    }

    // Applies three independent checks to a field: list of indices, minimum and maximum, and type.
    // None of them stops the others, so the same field can leave up to three messages on a line.
    void probarCampo(const ReglaCampo& r, QStringView valor, qint64 n) {
        const CampoFormato& campo = r.campo;
        // Los textos de los mensajes se arman sólo cuando hay un error.
        auto datos = [&] {
            return prefijoTipos(n) + QStringLiteral("los datos del concepto '") + r.concepto;
        };
        auto posiciones = [&] {
            return QStringLiteral("y no coincide con (") + QString::number(campo.desde) +
                   QStringLiteral("..") + QString::number(campo.hasta) + QStringLiteral(").");
        };
        auto mensajeTexto = [&] {
            return datos() + QStringLiteral("' deben tener una longitud de ") +
                   QString::number(campo.longitud) + QStringLiteral(" caracteres, ") + posiciones();
        };

        if (campo.esindice > 0) {
            auto it = indices.find(campo.esindice);
            // The list of an index is read the first time a field needs it and then served from
            // the hash; without this there would be a query for each field of each line.
            if (it == indices.end()) {
                it = indices.insert(campo.esindice,
                                    LeerIndices(c.sesion.conexionSistema, campo.esindice));
            }
            bool coincide = false;
            for (const ValorIndice& v : *it) {
                if (coincideIndice(v.valorposible, valor)) {
                    coincide = true;
                    break;
                }
            }
            // An index with no possible values also ends here, with an empty list in the message.
            if (!coincide) {
                QString lista;
                for (const ValorIndice& v : *it) {
                    lista += QStringLiteral(" - (") + textoValorPosible(v.valorposible) +
                             QStringLiteral(" = '") + v.descripcion + QStringLiteral("')") + kSalto;
                }
                error(datos() + QStringLiteral("' debe ser uno de los siguientes indices: ") +
                      kSalto + lista + kSalto);
            }
        }

        if (r.hayMi || r.hayMa) {
            // A text that does not start with a number counts as 0: "abc" fails a minimum of 1,
            // but passes a minimum of 0 and is left to the type check.
            const double numero = NumeroInicial(valor);
            auto inicio = [&] {
                return prefijoTipos(n) + QStringLiteral("el concepto '") + r.concepto +
                       QStringLiteral("' vale ") + valor.toString();
            };
            if (r.hayMi && r.hayMa) {
                // Both limits are allowed values: with the range 1..5, both 1 and 5 pass.
                if (numero < r.mi || numero > r.ma) {
                    error(inicio() + QStringLiteral(", y debe estar en el rango (") +
                          textoNumero(campo.valorMi) + QStringLiteral("..") +
                          textoNumero(campo.valorMa) + QStringLiteral(")"));
                }
            } else if (r.hayMi) {
                if (numero < r.mi) {
                    error(inicio() + QStringLiteral(", y debe ser mayor que ") +
                          textoNumero(campo.valorMi));
                }
            } else if (numero > r.ma) {
                error(inicio() + QStringLiteral(", y debe ser menor que ") +
                      textoNumero(campo.valorMa));
            }
        }

        switch (r.tipo) {
            case Tipo::EnteroLargo:
                // The dot is turned into a comma first, so "12.5" arrives as "12,5" and is
                // compared as 12.
                if (!enRango(normalizarDecimal(valor, copia), -2147483648.0, 2147483647.0)) {
                    error(datos() + QStringLiteral("' debe ser de tipo Numerico(Entero Largo) ") +
                          posiciones());
                }
                break;
            case Tipo::Entero:
                if (!enRango(valor, -32768.0, 32767.0)) {
                    error(datos() + QStringLiteral("' debe ser de tipo Numerico(Entero) ") +
                          posiciones());
                }
                break;
            case Tipo::Doble: {
                double numero = 0;
                // LeerNumero takes the whole value with its decimals, unlike enRango, which
                // compares only what comes before the comma.
                if (!LeerNumero(normalizarDecimal(valor, copia), numero)) {
                    error(datos() + QStringLiteral("' debe ser de tipo Numerico(Doble) ") +
                          posiciones());
                } else if (numero > kMaximoDoble) {
                    error(datos() + QStringLiteral("' superan el valor máximo permitido."));
                }
                break;
            }
            case Tipo::Texto:
                // Only the length is tested, and spaces count: a field full of blanks passes,
                // while one cut short by the end of the line does not.
                if (valor.size() < campo.longitud) {
                    error(mensajeTexto());
                }
                break;
            case Tipo::Numero: {
                // Normalizing swaps one character for another, so the length compared next is
                // still that of the field in the file.
                const QStringView v = normalizarDecimal(valor, copia);
                if (v.size() < campo.longitud) {
                    error(mensajeTexto());
                } else if (!EsNumerico(v)) {
                    error(datos() + QStringLiteral("' debe ser un número de longitud ") +
                          QString::number(campo.longitud) + QStringLiteral(" ") + posiciones());
                }
                break;
            }
            case Tipo::Booleano:
                if (!esBooleano(valor)) {
                    error(datos() + QStringLiteral("' deben ser booleano ('0' ó '1')"));
                }
                break;
            case Tipo::Fecha:
                if (!EsFecha(valor)) {
                    error(datos() + QStringLiteral("' deben ser fecha ('dd/mm/aaaa' ó 'dd/mm/aa' "
                                                   "ó 'dd-mm-aaaa' ó 'dd-mm-aa')"));
                }
                break;
            case Tipo::Cuit:
                if (!esCuit(valor)) {
                    error(datos() + QStringLiteral("' deben ser CUIT ('99-99999999-9' ó '99 "
                                                   "99999999 9' ó '99999999999')"));
                }
                break;
            // An unknown type shows a box with its name and does not touch hayError. Adding a type
            // takes an entry in the tipoDe table, a value in Tipo and a case here.
            case Tipo::Otro:
                c.caja(QStringLiteral("SE DEBE ACTUALIZAR EL CODIGO FUENTE PARA QUE ACEPTE EL "
                                      "TIPO DE DATOS ") +
                           r.nombreTipo,
                       QString(), CajaSistema::Icono::Ninguno);
                break;
        }
    }
};

}  // namespace

// ------------------------------------------------------------------ pasada de carga

ResultadoCarga verificarCarga(Corrida& c, const QString& ruta) {
    // This pass needs only lengths and counters, so the reader keeps a single character of each
    // line.
    LectorLineas lector(1);
    QString error;
    const bool abierto = lector.Abrir(ruta, error);
    // A file that does not open does not end the pass here: the loop is skipped, the line count
    // becomes 0 and the pass returns Completa. The caller finds out through motivoFallo.
    if (!abierto) {
        c.caja(error, QString(), CajaSistema::Icono::Ninguno);
    }
    qint64 lineas = 0;
    qint64 leidos = 0;
    // The limit is the size in bytes, but leidos does not include line endings, so the bar stops a
    // little short: 100 lines of 50 characters with CR LF reach 5000 out of 5200.
    c.progresoMaximo(abierto ? lector.Tamano() : 0);
    c.progresoMinimo(0);
    c.estadoImportacion(QStringLiteral("Leyendo registros ... "));
    while (abierto && lector.Leer()) {
        leidos += lector.Largo();
        ++lineas;
        c.progresoValor(leidos);
        if (cancelaPasada(c, lector)) {
            // On cancelling, lineasLeidas keeps the value it had before this pass.
            return {FinPasada::Cancelada, 0};
        }
    }
    if (!abierto) {
        c.motivoFallo = error;
    } else if (lector.Fallo()) {
        c.caja(lector.DescripcionFallo(), QString(), CajaSistema::Icono::Ninguno);
        c.motivoFallo = lector.DescripcionFallo();
    } else if (lineas == 0) {
        c.motivoFallo = QStringLiteral("El archivo está vacío: no tiene ninguna línea.");
    }
    // It has to be asked after the last line, because one invalid byte near the end changes the
    // answer to 0, and before Cerrar, which erases it.
    const qint64 lineaUtf8 = lector.PrimeraLineaUtf8();
    lector.Cerrar();
    // A count above the 32-bit maximum stays at that maximum instead of wrapping to a negative
    // number.
    c.lineasLeidas = static_cast<qint32>(qMin<qint64>(lineas, std::numeric_limits<qint32>::max()));
    c.progresoMaximo(100);
    c.estadoImportacion(QStringLiteral("Verificando carga..."));
    return {FinPasada::Completa, lineaUtf8};
}

// ------------------------------------------------------------------ pasada de formato

FinPasada verificarFormato(Corrida& c, const QString& ruta, qint64 lineaUtf8) {
    c.vaciarResultados();
    qint64 anchoTotal = 0;
    qint64 esperado = 0;
    try {
        for (const CampoFormato& campo : LeerFormato(c.sesion.conexionSistema, false)) {
            // Positions are inclusive: a field from 11 to 20 adds 10. anchoTotal comes from the
            // positions and esperado from the declared lengths; the error below uses the first and
            // the warning the second.
            anchoTotal += campo.hasta - campo.desde + 1;
            esperado += campo.longitud;
        }
    } catch (const ErrorBase& e) {
        // If LeerFormato throws, both totals stay at 0 and the pass goes on, so each line with
        // data then fails the width check.
        c.caja(e.descripcion(), QString(), CajaSistema::Icono::Ninguno);
    }
    LectorLineas lector(1);
    QString errorApertura;
    const bool abierto = lector.Abrir(ruta, errorApertura);
    if (!abierto) {
        c.caja(errorApertura, QString(), CajaSistema::Icono::Ninguno);
    }
    c.estadoImportacion(QStringLiteral("Verificando formato..."));
    c.progresoMinimo(0);
    c.progresoMaximo(c.lineasLeidas);
    c.progresoValor(0);
    bool hayError = false;
    // Lo que vale para el archivo entero, para decirlo una vez en el resultado.
    bool binario = false;
    bool soloRetornos = false;
    bool enUtf8 = false;
    qint64 n = 0;
    while (abierto && lector.Leer()) {
        ++n;
        c.progresoValor(n);
        const QString linea = QString::number(n);
        const qint64 largo = lector.Largo();
        // The checks on a line are not exclusive: an empty line gets this message and also the
        // width one, unless anchoTotal is 0.
        if (largo == 0) {
            c.agregarResultado(QStringLiteral("Error en línea ") + linea +
                               QStringLiteral(": la línea no contiene datos."));
            hayError = true;
        }
        // The warning alone does not set hayError. With both totals at 100, a line of 120 gets
        // this warning and the error below; a line of 80 gets only the error.
        if (largo > esperado) {
            c.agregarResultado(
                QStringLiteral("Advertencia en línea ") + linea +
                QStringLiteral(": el largo de la línea supera el esperado. Se tomará en cuenta "
                               "únicamente la información contenida dentro de los ") +
                QString::number(esperado) + QStringLiteral(" caracteres iniciales."));
        }
        // The length must be exact: one character more or less is already an error.
        if (largo != anchoTotal) {
            c.agregarResultado(QStringLiteral("Error en línea ") + linea +
                               QStringLiteral(": los campos delimitados exceden el largo de la "
                                              "línea."));
            hayError = true;
        }
        // Un archivo de texto no lleva bytes de control: lo que los trae no se importa. CR solos
        // son las líneas de otro sistema, que aquí se leen como una sola.
        if (lector.SoloRetornos()) {
            c.agregarResultado(QStringLiteral("Error en línea ") + linea +
                               QStringLiteral(": la línea tiene retornos de carro (CR) sin salto "
                                              "de línea (LF); las líneas deben terminar con "
                                              "CR LF."));
            soloRetornos = hayError = true;
        } else if (lector.TieneControl()) {
            c.agregarResultado(QStringLiteral("Error en línea ") + linea +
                               QStringLiteral(": la línea contiene caracteres de control; el "
                                              "archivo no es de texto."));
            binario = hayError = true;
        }
        // Los archivos de parcelas son ISO-8859-1: leído así, un UTF-8 cambiaría cada letra por
        // dos caracteres sin que nadie lo note.
        if (n == lineaUtf8) {
            c.agregarResultado(QStringLiteral("Error en línea ") + linea +
                               QStringLiteral(": el archivo parece estar codificado en UTF-8; se "
                                              "espera ISO-8859-1"));
            enUtf8 = hayError = true;
        }
        if (cancelaPasada(c, lector)) {
            return FinPasada::Cancelada;
        }
    }
    // Only one reason is kept, the most specific first: a file with CR alone or in UTF-8 often
    // fails the width as well, and the length message would hide the real cause.
    if (lector.Fallo()) {
        c.caja(lector.DescripcionFallo(), QString(), CajaSistema::Icono::Ninguno);
        c.motivoFallo = lector.DescripcionFallo();
        hayError = true;
    } else if (binario) {
        c.motivoFallo =
            QStringLiteral("El archivo no es de texto: tiene caracteres de control (como NUL).");
    } else if (soloRetornos) {
        c.motivoFallo = QStringLiteral(
            "Las líneas del archivo terminan sólo con CR (retorno de carro); se esperan CR LF.");
    } else if (enUtf8) {
        c.motivoFallo =
            QStringLiteral("El archivo está codificado en UTF-8; se espera ISO-8859-1.");
    } else if (hayError) {
        c.motivoFallo =
            QStringLiteral("Las líneas del archivo no tienen el largo del formato de parcelas.");
    }
    lector.Cerrar();
    c.estadoImportacion(QStringLiteral("Verificando índices..."));
    // A file that only got warnings ends as Completa.
    return hayError ? FinPasada::ConErrores : FinPasada::Completa;
}

// ------------------------------------------------------------------ pasada de tipos

FinPasada verificarTipos(Corrida& c, const QString& ruta) {
    // El formato se lee una vez por pasada; los mensajes son los mismos que leyéndolo
    // en cada línea.
    QList<ReglaCampo> reglas;
    // The reader must keep each line at least up to the last position of the format; with a
    // smaller maximum, the final fields would arrive cut.
    qsizetype maximo = 1024;
    for (const CampoFormato& campo : LeerFormato(c.sesion.conexionSistema, true)) {
        reglas << ReglaCampo(campo);
        maximo = qMax<qsizetype>(maximo, campo.hasta);
    }
    LectorLineas lector(maximo);
    QString errorApertura;
    if (!lector.Abrir(ruta, errorApertura)) {
        // Unlike the two earlier passes, this one does not show a box when the file does not open:
        // it throws, and so it does if the read fails halfway.
        throw ErrorBase(53, errorApertura);
    }
    c.progresoMinimo(0);
    c.progresoMaximo(c.lineasLeidas);
    c.progresoValor(0);
    c.estadoImportacion(QStringLiteral("Verificando tipos..."));
    PruebaTipos prueba{c, {}, false, {}};
    qint64 n = 0;
    while (lector.Leer()) {
        ++n;
        c.progresoValor(n);
        // The field views point into this text, which the next Leer replaces; none may be kept
        // from one line to another.
        const QString& linea = lector.Texto();
        for (const ReglaCampo& regla : reglas) {
            const CampoFormato& campo = regla.campo;
            ExigirPosiciones(campo);
            // Positions start at 1 and include both ends: with desde 5 and hasta 8, it skips 4
            // characters and takes 4. A line of 6 characters gives only 2, and one that ends
            // before desde gives an empty value, which is checked like the rest.
            const QStringView valor =
                campo.desde - 1 < linea.size()
                    ? QStringView(linea).mid(campo.desde - 1).left(campo.hasta - campo.desde + 1)
                    : QStringView();
            prueba.probarCampo(regla, valor, n);
        }
        // Events run once per line so that the window keeps responding; this loop does not look at
        // c.cancelar itself.
        c.permitirEventos();
    }
    if (lector.Fallo()) {
        // Without this, a read cut short would pass for the end of the file, and the lines not
        // read would count as correct.
        throw ErrorBase(ErroresMotor::ErrorDisco, lector.DescripcionFallo());
    }
    lector.Cerrar();
    // The detail of each error is already in the results; motivoFallo carries only the summary of
    // the pass.
    if (prueba.hayError) {
        c.motivoFallo =
            QStringLiteral("Hay datos que no cumplen el tipo o el rango del formato de parcelas.");
        return FinPasada::ConErrores;
    }
    return FinPasada::Completa;
}
