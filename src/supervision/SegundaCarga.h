#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>
#include <array>
#include <optional>

class Sesion;

// Verificación por segunda carga: un verificador vuelve a cargar a ciegas el domicilio de una
// muestra de parcelas. Sin ventanas: la ventana de verificación junta lo tecleado.
namespace supervision {

// Lo que dice un campo tecleado a ciegas frente al guardado.
enum class Veredicto {
    Coincide,          // igual al guardado a la primera
    OtraVez,           // distinto: se pide otra vez sin mostrar el guardado
    ErrorOperador,     // el mismo valor distinto dos veces seguidas: reemplaza al guardado
    ErrorVerificador,  // después de uno distinto, volvió al guardado
};

// La regla de un campo. anterior es el último valor distinto tecleado (vacío la primera vez); la
// regla lo actualiza. Dos valores distintos entre sí y del guardado piden otra vez: vale el
// último contra el siguiente.
Veredicto CompararCampo(const QString& guardado, const QString& tecleado,
                        std::optional<QString>& anterior);

// Campos que se vuelven a cargar, en el orden de la ventana.
enum CampoVerificado { Calle, Numero, Medio, CodigoPostal, Localidad, Estado, Actividad };
inline constexpr int kCamposVerificados = 7;
using ValoresVerificados = std::array<QString, kCamposVerificados>;
// Nombre del campo como lo dice la ventana.
QString NombreCampo(int campo);

// Los valores guardados de una fila de Parcelas en la forma en que se comparan: textos sin
// blancos de más y en mayúsculas, números sin ceros a la izquierda, marcas "S"/"N", el estado
// "B"/"E"/"C".
ValoresVerificados ValoresDeFila(const QVariantMap& fila);
// Lo mismo para lo tecleado.
QString Normalizar(int campo, const QString& valor);

// Una parcela que se está verificando: qué campos faltan y qué se anotó.
class VerificacionParcela {
  public:
    explicit VerificacionParcela(const ValoresVerificados& guardados);
    // Compara los campos todavía sin resolver (lo tecleado pasa por Normalizar); devuelve los
    // que hay que pedir otra vez.
    QList<int> Comparar(const ValoresVerificados& tecleados);
    bool Terminada() const;
    int erroresOperador() const { return erroresOperador_; }
    int erroresVerificador() const { return erroresVerificador_; }
    // Valor que reemplaza al guardado (error del operador), si lo hay.
    std::optional<QString> Reemplazo(int campo) const { return reemplazos_[campo]; }

  private:
    ValoresVerificados guardados_;
    std::array<bool, kCamposVerificados> resuelto_{};
    std::array<std::optional<QString>, kCamposVerificados> anterior_;
    std::array<std::optional<QString>, kCamposVerificados> reemplazos_;
    int erroresOperador_ = 0;
    int erroresVerificador_ = 0;
};

// Porcentajes de la muestra.
inline constexpr int kPorcentajeMinimo = 5;
inline constexpr int kPorcentajeMaximo = 100;
inline constexpr int kPorcentajePorOmision = 10;

struct ParcelaCandidata {
    qint64 id = 0;  // rowid en Parcelas
    QString operador;
    std::array<qint64, 4> clave{};  // planilla, partido, partida, parcela
};

// Sorteo: de cada operador, el porcentaje (redondeado hacia arriba) de sus candidatas, al azar
// con la semilla. La misma semilla sobre las mismas candidatas da la misma muestra.
QList<ParcelaCandidata> SortearMuestra(QList<ParcelaCandidata> candidatas, int porcentaje,
                                       quint64 semilla);

// Parcelas del lote que pueden entrar en una muestra: cargadas (no las no ubicadas), sin enviar
// y que nadie verificó ni tiene por verificar. Las cargadas antes de que se anotara quién carga
// tienen operador vacío.
QList<ParcelaCandidata> CandidatasVerificacion(Sesion& sesion, qint32 numero);

// Si el lote tiene algo que verificar: una muestra pendiente o una parcela candidata. Mira una
// sola fila de cada clase.
bool HayParaVerificar(Sesion& sesion, qint32 numero);

struct Muestra {
    qint32 numero = 0;  // de la muestra en el lote
    quint64 semilla = 0;
    qint64 parcelas = 0;
};
// Sortea y guarda una muestra nueva con su semilla (una al azar si no se da). Lanza ErrorBase.
Muestra CrearMuestra(Sesion& sesion, qint32 numero, int porcentaje,
                     std::optional<quint64> semilla = std::nullopt);

// Rowids de las parcelas de las muestras del lote que esperan verificación (sin enviar), menos
// las que cargó quien verifica (sesion.operador): nadie verifica lo suyo.
QList<qint64> ParcelasPorVerificar(Sesion& sesion, qint32 numero);
// Las de las muestras que esperan y cargó quien verifica: quedan para otra persona.
qint64 PropiasPorVerificar(Sesion& sesion, qint32 numero);
inline const QString kSoloPropias = QStringLiteral(
    "Las parcelas que faltan verificar las cargó usted: las debe verificar otra persona.");

// Cierra la verificación de una parcela en una transacción: los reemplazos del operador pasan a
// Parcelas, la parcela queda verificada y se suman los campos y errores al operador que la cargó
// y al verificador (sesion.operador). leida es la fila del principio: si cambió, o se envió,
// lanza ErrorBase y no escribe nada. El registro que se transmite no cambia de forma.
void RegistrarVerificacion(Sesion& sesion, qint64 id, const QVariantMap& leida,
                           const VerificacionParcela& verificacion, qint32 codigoLocalidad);

// Resumen del lote para el aviso antes de generar.
struct ResumenVerificacion {
    qint64 listas = 0;       // parcelas que se enviarían
    qint64 verificadas = 0;  // de ésas, verificadas
    qint64 campos = 0;
    qint64 erroresOperador = 0;
    double porcentaje() const { return listas > 0 ? verificadas * 100.0 / listas : 100.0; }
    double erroresPor10000() const { return campos > 0 ? erroresOperador * 10000.0 / campos : 0.0; }
};
ResumenVerificacion ResumirVerificacion(Sesion& sesion, qint32 numero);

// Aviso antes de "Xml" según Calix.ini ([Supervision] muestraMinima en %, erroresMaximos cada
// 10.000 campos). Sin esos valores no hay exigencia y el texto es vacío.
QString AvisoAntesDeGenerar(Sesion& sesion, qint32 numero);

}  // namespace supervision
