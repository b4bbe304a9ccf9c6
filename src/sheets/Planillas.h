#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class AnotadorCambios;
class CBaseDatos;
class Sesion;

// Las planillas de un lote como unidad del trabajo de la oficina: a quién se asignaron, cuánto
// tienen cargado, si el supervisor las aprobó o las devolvió con una nota. Sin ventanas.
//
// PlanillaEstado guarda sólo lo que decide una persona (la asignación, la aprobación, la
// devolución y su nota); "en carga" y "cargada" salen de las parcelas al leer, así nunca
// quedan atrás de los datos, los escriba quien los escriba.
namespace planillas {

enum class Estado { SinAsignar, Asignada, EnCarga, Cargada, Aprobada, Devuelta };
QString NombreEstado(Estado estado);
QList<Estado> Estados();
std::optional<Estado> EstadoDeNombre(const QString& nombre);

// El estado a la vista: el guardado (vacío si no hay fila), con el avance de las parcelas. Una
// planilla aprobada que dejó de estar completa (un deshacer) vuelve a "en carga".
Estado EstadoVisible(const QString& guardado, const QString& persona, qint64 parcelas,
                     qint64 hechas);

struct Planilla {
    qint32 numero = 0;
    QList<qint32> partidos;
    qint64 parcelas = 0;
    qint64 cargadas = 0;  // con domicilio
    qint64 noUbicadas = 0;
    Estado estado = Estado::SinAsignar;
    QString persona;
    QString nota;
    QString quien;  // quién dio el último paso
    QDateTime cambio;
    qint64 pendientes() const { return parcelas - cargadas - noUbicadas; }
    QString textoPartidos() const;
};

struct Filtro {
    std::optional<Estado> estado;
    QString persona;  // vacío: todas
};

// Una fila por planilla del lote, en orden; las cuentas las hace el motor con sus índices.
QList<Planilla> Listar(CBaseDatos& base, qint64 cuit, qint32 lote, const Filtro& filtro = {});
std::optional<Planilla> Leer(CBaseDatos& base, qint64 cuit, qint32 lote, qint32 planilla);
// Las personas con alguna planilla asignada en el lote, por nombre.
QStringList Personas(CBaseDatos& base, qint64 cuit, qint32 lote);

enum class Paso { Asignar, Aprobar, Devolver };
// Motivo por el que la planilla no admite el paso, o vacío.
QString Rechazo(const Planilla& planilla, Paso paso, const QString& persona, const QString& nota);
// Da el paso a todas las planillas en una transacción, con un evento del historial por
// planilla. Si una no lo admite (o no existe) lanza ErrorBase con el motivo y no cambia ninguna.
void Cambiar(Sesion& sesion, qint64 cuit, qint32 lote, const QList<qint32>& numeros, Paso paso,
             const QString& persona = {}, const QString& nota = {});

// CSV con encabezado, las mismas columnas que la ventana.
void EscribirCsv(CBaseDatos& base, qint64 cuit, qint32 lote,
                 const std::function<void(const QString& linea)>& escribir);

// La carga. La parcela (rowid) donde empieza el operador del lote actual: la primera de una
// planilla suya devuelta; si no, la primera sin cargar de las suyas; si no, la de las sin
// asignar. Nada si no tiene dónde.
std::optional<qint64> ParcelaInicial(Sesion& sesion);
// F3: la siguiente sin cargar de sus planillas después de la parcela desde (una devuelta
// primero), vuelta al principio; nada si no queda ninguna.
std::optional<qint64> SiguienteDelOperador(Sesion& sesion, qint64 desde);
// La nota del supervisor para mostrar en la carga mientras se está en una parcela de una
// planilla devuelta y no aprobada todavía; vacía si no la hay.
QString NotaDeParcela(Sesion& sesion, qint64 id);
// El aviso antes de guardar una parcela de una planilla aprobada; vacío si no lo está.
QString AvisoAprobada(Sesion& sesion, qint64 id);

// "Xml" con [Supervision] exigirAprobacion=1 en Calix.ini: sólo van las planillas aprobadas.
bool ExigeAprobacion(Sesion& sesion);
// Lo que se agrega a la condición de las parcelas a enviar; vacío si no se exige.
QString CondicionEnvio(Sesion& sesion, qint64 cuit, qint32 lote);
// Las planillas con parcelas para enviar que no están aprobadas (vacío si no se exige).
QList<qint32> Retenidas(Sesion& sesion, qint64 cuit, qint32 lote);
QString AvisoRetenidas(const QList<qint32>& retenidas);

// Los pasos que dan los guardados de la carga (devuelta o aprobada vuelven a la carga), en la
// misma transacción; el arranque lo registra.
AnotadorCambios& AnotadorPlanillas();

}  // namespace planillas
