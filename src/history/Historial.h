#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "data/TablasHistorial.h"

class AnotadorCambios;
class CBaseDatos;
class Sesion;

// Historial de cambios de Calix.mdb: sólo se agregan filas, nunca se cambian ni se borran (el
// borrado de un lote deja las suyas y una más que lo dice). Cada escritura va dentro de la
// transacción de quien cambia los datos: el cambio y su historial se confirman juntos o ninguno.
//
// Se guarda en dos tablas para que un cambio ocupe poco: HistorialEventos, una fila por acción
// (quién, cuándo, qué parcela, qué la hizo) y HistorialCambios, una por columna cambiada (código
// de columna, valor anterior y nuevo). Sus columnas no se llaman cuit y numero a propósito: el
// borrado de un lote vacía toda tabla que las tenga.
namespace historial {

// Qué hizo el cambio; el número es el que se guarda.
enum class Tipo {
    Captura = 1,
    NoUbicada = 2,
    Deshacer = 3,
    // El 4 no se usa: las marcas de envío van en la fila de la generación (una por corrida).
    Importacion = 5,
    BorradoLote = 6,
    Generacion = 7,
    // La corrección de la verificación por segunda carga (error del operador).
    Verificacion = 8,
    // La unificación de una calle desde la ventana de calidad: una fila del lote y una por
    // parcela que la nombra.
    Unificacion = 9,
    // Un paso del estado de una planilla (asignada, aprobada, devuelta...): el detalle lo dice.
    Planilla = 10,
};
QString NombreTipo(Tipo tipo);
// Los tipos en el orden de la lista de la ventana.
QList<Tipo> Tipos();

// Cómo se llama la columna en la ventana y en el CSV (Calle, Número, ...).
QString NombreColumna(const QString& columna);

// La parcela por su clave dentro del lote.
struct ClaveParcela {
    qint32 planilla = 0;
    qint32 partido = 0;
    qint32 partida = 0;
    qint32 parcela = 0;
    bool operator==(const ClaveParcela&) const = default;
};
ClaveParcela ClaveDeFila(const QVariantMap& fila);

// Anota los cambios de una parcela del lote actual entre la fila antes y después (como las da
// captura::LeerParcela). Una columna que no cambió no escribe nada; si no cambió ninguna no se
// escribe el evento. Devuelve el número de evento, o 0.
qint64 AnotarParcela(Sesion& sesion, Tipo tipo, const QVariantMap& antes,
                     const QVariantMap& despues, qint64 referencia = 0);
// Un hecho de todo el lote (importación, borrado, generación): cantidad y detalle (archivo,
// paquete).
qint64 AnotarLote(Sesion& sesion, qint64 cuit, qint32 lote, Tipo tipo, qint64 cantidad,
                  const QString& detalle, qint64 referencia = 0);
// Un paso del estado de una planilla del lote, con el detalle que lo describe.
qint64 AnotarPlanilla(Sesion& sesion, qint64 cuit, qint32 lote, qint32 planilla,
                      const QString& detalle);
// Anota en el historial los guardados y marcas de la carga y el borrado de un lote; el arranque
// lo registra.
AnotadorCambios& AnotadorHistorial();

// Un mismo cambio de una columna en muchas parcelas del lote actual (la unificación de una calle
// y su deshacer): un evento por parcela con las sentencias preparadas una sola vez. referencia
// de cada cambio, o la común si es 0.
struct CambioColumna {
    ClaveParcela parcela;
    QVariant antes;
    QVariant despues;
    qint64 referencia = 0;
};
void AnotarColumna(Sesion& sesion, Tipo tipo, const QString& columna,
                   const QList<CambioColumna>& cambios, qint64 referencia = 0);

// Una fila de la consulta: un cambio de columna, o un hecho sin columnas.
struct Fila {
    qint64 evento = 0;
    Tipo tipo = Tipo::Captura;
    QString operador;
    QDateTime instante;  // UTC, con milisegundos
    ClaveParcela parcela;
    bool deParcela = false;
    QString columna;  // vacía en un hecho del lote
    QVariant antes;
    QVariant despues;
    qint64 cantidad = 0;
    QString detalle;
    // El usuario del sistema del equipo, si no es el operador (en el servidor el operador es el
    // usuario del servidor), y el equipo.
    QString login;
    QString equipo;
};

struct Filtro {
    std::optional<ClaveParcela> parcela;
    QString operador;       // vacío: todos
    QDate dia;              // día local; nulo: todos
    int tipo = 0;           // 0: todos
    qint64 antesDe = 0;     // sólo eventos anteriores a este (para leer de a páginas)
    int limiteEventos = 0;  // 0: sin límite
};

// Del más nuevo al más viejo. Llama a fila para cada una; corta si devuelve false.
void Recorrer(CBaseDatos& base, qint64 cuit, qint32 lote, const Filtro& filtro,
              const std::function<bool(const Fila&)>& fila);
QList<Fila> Consultar(CBaseDatos& base, qint64 cuit, qint32 lote, const Filtro& filtro);
// Los operadores que tienen algo en el lote, por nombre.
QStringList Operadores(CBaseDatos& base, qint64 cuit, qint32 lote);

// Un valor como lo lee una persona: Sí/No en las marcas, vacío si es nulo.
QString TextoValor(const QString& columna, const QVariant& valor);

// Lo último que el operador puede deshacer en el lote actual: su último guardado o marca de no
// ubicada que nadie deshizo.
struct Deshacible {
    qint64 evento = 0;
    Tipo tipo = Tipo::Captura;
    ClaveParcela parcela;
    QDateTime instante;
    QStringList columnas;
    QVariantList restaurar;  // valores anteriores, en el orden de columnas
    QVariantList actuales;   // los que dejó el cambio
};
std::optional<Deshacible> UltimoDeshacible(Sesion& sesion);
// El texto de la confirmación: la parcela y los valores que vuelven.
QString TextoConfirmacion(const Deshacible& d);
// Vuelve la parcela a los valores anteriores y lo anota, en una transacción; devuelve el rowid de
// la parcela. Lanza ErrorBase con el motivo si la parcela ya se envió, ya no está o alguien la
// cambió después.
qint64 Deshacer(Sesion& sesion, const Deshacible& d);

extern const QString kYaEnviada;
extern const QString kCambiadaDespues;
extern const QString kNadaQueDeshacer;

// Un campo de CSV separado por comas: entre comillas (dobladas adentro) si lleva una coma, una
// comilla o un salto de línea.
QString CampoCsv(const QString& texto);
// CSV del historial del lote (encabezado y una fila por cambio), del más nuevo al más viejo.
void EscribirCsv(CBaseDatos& base, qint64 cuit, qint32 lote, const Filtro& filtro,
                 const std::function<void(const QString& linea)>& escribir);

}  // namespace historial
