#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "quality/Normalizacion.h"

class Sesion;

// Calidad de los domicilios de un lote antes de generar: calles escritas de varias formas,
// parcelas duplicadas y números, códigos postales o localidades fuera de lo común en su calle.
// Todo se calcula al pedirlo sobre las parcelas cargadas sin enviar del lote actual (las
// enviadas ya salieron y no se tocan): no hay tablas propias.
namespace calidad {

// Una forma de escribir la calle y en cuántas parcelas está.
struct Ortografia {
    QString calle;  // como está guardada
    qint64 parcelas = 0;
};

// Formas de una misma calle en un partido. probable: alguna forma se une por parecido (una o dos
// letras de diferencia con una mucho más usada) y no por la clave: lo decide el supervisor.
struct GrupoCalle {
    qint32 partido = 0;
    bool probable = false;
    QList<Ortografia> ortografias;  // de la más usada a la menos
    QString propuesta() const { return ortografias.value(0).calle; }
    qint64 parcelas() const;
};

struct ParcelaHallada {
    qint64 id = 0;  // rowid en Parcelas
    qint32 planilla = 0;
    qint32 partido = 0;
    qint32 partida = 0;
    qint32 parcela = 0;
    QString calle;
    qint32 numero = 0;
    bool medio = false;
    qint32 codigoPostal = 0;
    QString localidad;
};

enum class TipoHallazgo { Duplicado, Numero, Codigo };

// Un hallazgo sobre parcelas: las duplicadas (todas), o las de número, código postal o localidad
// fuera de lo común en su calle (sólo ésas; detalle dice lo común).
struct Hallazgo {
    TipoHallazgo tipo = TipoHallazgo::Duplicado;
    qint32 partido = 0;
    QString calle;  // la forma más usada de la calle
    QString detalle;
    QList<ParcelaHallada> parcelas;
};

struct Resultado {
    QList<GrupoCalle> calles;  // primero los de la clave, después los probables
    QList<Hallazgo> duplicados;
    QList<Hallazgo> fueraDeRango;  // números, y códigos postales o localidades
    qint64 parcelasLeidas = 0;
    qint64 Abiertos() const { return calles.size() + duplicados.size() + fueraDeRango.size(); }
};

// Reglas de los hallazgos.
// Errata: la forma rara se propone con otra del partido al menos kVecesMasUsada veces más usada.
inline constexpr int kVecesMasUsada = 5;
// Números fuera de rango: con al menos kMinimoNumeros números en la calle, los que quedan más de
// kAnchosFuera "anchos" por debajo del primer cuartil o por encima del tercero; el ancho es la
// distancia entre cuartiles, y nunca menos de kAnchoMinimo (dos cuadras).
inline constexpr int kMinimoNumeros = 5;
inline constexpr int kAnchosFuera = 3;
inline constexpr int kAnchoMinimo = 200;
// Código postal o localidad distinta: la calle tiene al menos kMinimoCodigos parcelas y la más
// usada está en tres de cada cuatro o más (una calle larga que cruza localidades no avisa).
inline constexpr int kMinimoCodigos = 4;

// Los hallazgos del lote actual. Lanza ErrorBase si el motor falla.
Resultado Analizar(Sesion& sesion, const Abreviaturas& abreviaturas);
Resultado Analizar(Sesion& sesion);  // con las abreviaturas de la carpeta de la aplicación

// Pone destino en lugar de cada origen en las parcelas sin enviar del lote actual (del partido,
// o de todos con 0), en una transacción, con un evento del historial por parcela y uno del lote
// que los reúne (el que se deshace). El destino pasa los controles de la calle de la carga
// (ISO-8859-1, hasta 30 caracteres; sin blancos a los lados). Devuelve las parcelas cambiadas;
// lanza ErrorBase con el motivo sin cambiar nada.
qint64 Unificar(Sesion& sesion, qint32 partido, const QStringList& origenes,
                const QString& destino);

// La última unificación del operador en el lote actual que nadie deshizo.
struct UnificacionHecha {
    qint64 evento = 0;
    qint64 parcelas = 0;
    QString detalle;  // "ORIGEN, ... -> DESTINO"
};
std::optional<UnificacionHecha> UltimaUnificacion(Sesion& sesion);
// Vuelve cada parcela a la forma que tenía, en una transacción y como un solo deshacer. Si
// alguna se envió o cambió de calle después, no cambia nada y lanza ErrorBase con el motivo.
// Devuelve las parcelas vueltas.
qint64 DeshacerUnificacion(Sesion& sesion, const UnificacionHecha& unificacion);

// Aviso antes de "Xml" si Calix.ini lo pide ([Supervision] avisarCalidad=1) y hay hallazgos: el
// texto con las cantidades y la pregunta; vacío si no hay que avisar.
QString AvisoAntesDeGenerar(Sesion& sesion);

// El CSV (encabezado, ";", UTF-8 con marca, como la exportación): una fila por forma de una
// calle o por parcela de un hallazgo; grupo numera los hallazgos.
QByteArray TextoCsv(const Resultado& resultado);
// Lo escribe en ruta: aparte, y reemplaza al anterior sólo al terminar bien. Lanza ErrorBase.
void GuardarCsv(const Resultado& resultado, const QString& ruta);
// El mismo resultado para leer en la consola.
QStringList TextoResumen(const Resultado& resultado);

extern const QString kSinUnificar;
extern const QString kUnificacionCambiada;

}  // namespace calidad
