#pragma once

// Piezas comunes del conjunto de registros, la conexión y el modelo por ventanas; no es
// parte de la interfaz de los servicios.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariantList>

#include "services/ErrorBase.h"

namespace consulta {

// Columna con la que se agrega el rowid de la tabla base a una consulta.
inline constexpr char kCampoFila[] = "__calix_fila";
// Resultado del criterio de una búsqueda, fila por fila. Se calcula junto al número de fila
// (y no como WHERE sobre todas las columnas) para que el motor numere sólo las columnas que el
// criterio usa: a 20.000 filas de Parcelas es tres veces menos trabajo.
inline constexpr char kCampoCumple[] = "__calix_cumple";

// La conexión es a un servidor PostgreSQL (y no a un archivo SQLite).
bool EsServidor(const QSqlDatabase& db);
// El archivo, o usuario@servidor:puerto/base: lo que nombran los mensajes de error.
QString Destino(const QSqlDatabase& db);
ErrorBase Traducir(const QSqlDatabase& db, const QSqlError& error);

// Prepara, enlaza y ejecuta con Qt SQL; un error del motor llega como ErrorBase. En el servidor
// la sentencia y los valores pasan antes por el dialecto.
// Sentencias que una conexión del servidor guarda preparadas, en Qt SQL y en libpq: las de la
// aplicación son pocas y fijas; un texto armado con valores no llena la conexión, pasado el tope
// se prepara y se libera cada vez.
inline constexpr qsizetype kTopePreparadas = 256;

// Una consulta ejecutada. En el servidor una sentencia con valores queda preparada en la
// conexión: mientras el resultado vive es de quien lo pidió, y al destruirse vuelve a quedar
// libre para la próxima vez (sin PREPARE ni DEALLOCATE, que son dos viajes más).
class Resultado {
  public:
    explicit Resultado(QSqlQuery consulta);
    Resultado(QSqlQuery consulta, QString conexion, QString sql, quint64 generacion);
    Resultado(Resultado&& otro) noexcept;
    Resultado& operator=(Resultado&&) = delete;
    Resultado(const Resultado&) = delete;
    ~Resultado();

    bool next() { return q_.next(); }
    QVariant value(int indice) const { return q_.value(indice); }
    QSqlRecord record() const { return q_.record(); }
    int numRowsAffected() const { return q_.numRowsAffected(); }
    QVariant lastInsertId() const { return q_.lastInsertId(); }
    QSqlError lastError() const { return q_.lastError(); }
    void finish() { q_.finish(); }

  private:
    friend Resultado Ejecutar(QSqlDatabase& db, const QString& sql, const QVariantList& parametros);

    QSqlQuery q_;
    QString conexion_;  // vacía si no es una preparada guardada
    QString sql_;
    quint64 generacion_ = 0;
};

// Prepara, enlaza y ejecuta con Qt SQL; un error del motor llega como ErrorBase. En el servidor
// la sentencia y los valores pasan antes por el dialecto.
Resultado Ejecutar(QSqlDatabase& db, const QString& sql, const QVariantList& parametros);
// Descarta las sentencias preparadas de la conexión: antes de cerrarla o rehacerla, y después de
// cambiar el esquema.
void OlvidarPreparadas(const QString& conexion);

// Tabla de una consulta "select ... from <tabla> [where ...]" de una sola tabla, sin
// agrupaciones ni uniones; vacío si la consulta no tiene esa forma. Con todasLasColumnas sólo
// vale "select *" (lo que se puede actualizar fila por fila).
QString TablaBase(const QString& sql, bool todasLasColumnas);

// La misma consulta con el rowid de su tabla base como primera columna (kCampoFila).
QString ConIdDeFila(const QString& sql, const QString& tabla);

// Cómo va un valor al motor; el literal y el enlace de una sentencia lo deciden igual.
enum class ClaseValor { Nulo, Logico, Entero, Real, Fecha, Texto };
ClaseValor Clasificar(const QVariant& valor);

// El servidor devuelve los nombres de columna en minúsculas; el esquema los registra con su
// forma (par_Calle) y las lecturas la recuperan. Un nombre no registrado queda como vino.
void RegistrarCampos(const QStringList& nombres);
QString NombreCampo(const QString& nombre);

// Comillas dobles de identificador.
QString Identificador(const QString& nombre);

}  // namespace consulta
