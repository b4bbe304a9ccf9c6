#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <optional>

#include "services/CRegistros.h"
#include "services/ErroresMotor.h"
#include "services/Motor.h"
#include "services/SentenciaMotor.h"

struct sqlite3;
struct pg_conn;
class QSqlError;

// Definición de una tabla tal como la recorre la aplicación: nombre y campos en orden.
struct CTablaDef {
    QString nombre;
    QStringList campos;
};

// Acceso a una base de datos (SQLite en lugar de Jet), con los números de error del motor.
class CBaseDatos : private GuardiaEscritura {
  public:
    CBaseDatos();
    ~CBaseDatos();
    CBaseDatos(const CBaseDatos&) = delete;
    CBaseDatos& operator=(const CBaseDatos&) = delete;

    // Espera de un escritor que encuentra el archivo tomado por otro antes de decir que está
    // en uso (3045). Una importación retiene el archivo toda su corrida: esperarla no sirve, y
    // el usuario debe saberlo enseguida; dos segundos alcanzan para que termine un guardado
    // corto del otro programa (una parcela, un lote), que con synchronous=FULL puede tardar
    // algunos cientos de milisegundos en un disco lento.
    static constexpr int EsperaOcupadoMs = 2000;
    // Variable de entorno que cambia esa espera para las conexiones nuevas del proceso (y de
    // los calix-cli que lance): las pruebas la acortan para no aguardar 2 s por cada candado.
    static constexpr const char* VariableEsperaOcupado = "CALIX_ESPERA_OCUPADO_MS";
    // La espera con que nace cada conexión: la de la variable si es un número de 0 a 60000,
    // si no EsperaOcupadoMs.
    static int EsperaOcupadoPorOmision();
    // Espera de esta conexión; si ya está abierta vale desde la próxima sentencia.
    void FijarEsperaOcupado(int milisegundos);
    int EsperaOcupado() const { return esperaOcupado_; }

    // 0 si la base quedó abierta; si no, el número de error del motor.
    int Abrir(const QString& ruta, const QString& acceso, bool exclusiva, bool soloLectura,
              int* numeroError = nullptr, QString* textoError = nullptr);
    // Conecta con la base de un servidor PostgreSQL; 0 si quedó abierta, si no el número de
    // error (SinConexion: servidor inaccesible, contraseña o base que no existe; el texto dice
    // cuál, con la clave de Calix.ini que hay que corregir).
    int AbrirServidor(const ConexionServidor& conexion, int* numeroError = nullptr,
                      QString* textoError = nullptr);
    // El motor con que se abrió: lo que cambia de uno a otro se le pide a él.
    const Motor& motor() const { return *motor_; }
    // Crea un archivo nuevo y vacío (para la creación de Calix.mdb).
    void Crear(const QString& ruta);

    enum Tipo { Dinamico = 0, Instantanea = 4 };
    std::unique_ptr<CRegistros> AbrirConsulta(const QString& sql, int tipo = Dinamico,
                                              const QVariantList& parametros = {});
    void Ejecutar(const QString& sql, const QVariantList& parametros = {});
    // Lo mismo, y cuántas filas cambió.
    qint64 EjecutarContando(const QString& sql, const QVariantList& parametros = {});
    // Primer valor de la primera fila, o valorPorDefecto si no hay filas.
    QVariant Escalar(const QString& sql, const QVariantList& parametros = {},
                     const QVariant& valorPorDefecto = {});
    QList<CTablaDef> Tablas();
    // Cambia cada vez que otra conexión (otro programa) confirma cambios en el archivo; los de
    // esta conexión no la mueven. Sirve para releer sólo cuando otro escribió.
    qint64 VersionDatos();

    void IniciarTransaccion();
    void ConfirmarTransaccion();
    void DeshacerTransaccion();
    int ProfundidadTransaccion() const { return profundidad_; }

    void Comprobar(QString& textoError);
    void MarcarCierre(bool valor);
    void Cerrar();

    bool EstaAbierta() const { return db_.isOpen(); }
    // El archivo, o usuario@servidor:puerto/base en el servidor.
    const QString& Ruta() const { return ruta_; }
    QSqlDatabase& db() { return db_; }
    // Manejador nativo para los caminos masivos; lanza ErrorBase si el controlador no es SQLite.
    sqlite3* Nativo();
    // Lo mismo en el servidor: la conexión de libpq (COPY, sentencias preparadas).
    pg_conn* NativoPg();
    // El motor deshizo la transacción abierta (SQLite tras un disco lleno; en el servidor, la
    // conexión perdida): lo que siga correría fuera de ella.
    bool TransaccionPerdida();
    // El motor tiene una transacción abierta en esta conexión (la haya abierto o no esta clase).
    bool TransaccionEnMotor();
    // En el servidor, las sentencias que la conexión guarda preparadas se descartan: después de
    // cambiar el esquema (las que leen con * tendrían otras columnas).
    void OlvidarPreparadas();

    // Traduce un error de SQLite al número y texto del motor que esperan quienes llaman.
    static ErrorBase Traducir(const QSqlError& error, const QString& ruta = {});
    static ErrorBase TraducirTexto(int codigo, const QString& texto, const QString& ruta = {});

  private:
    friend class Sentencia;

    void exigirAbierta() const;
    void prepararConexion();
    void ejecutarControl(const QString& sql);
    // Guarda el error que hizo al motor deshacer la transacción entera: es el que se informa.
    void anotar(const ErrorBase& error) override;
    void exigirTransaccionViva() override;

    bool transaccionFallida();
    // En el servidor: el controlador la dio por cerrada sin que se cerrara aquí (corte, reinicio).
    bool conexionPerdida() const;
    void prepararSesionServidor();
    void reconectar();
    void olvidarPreparadas(bool liberar);
    ErrorBase traducir(const QSqlError& error) const;

    QString nombre_;
    QString ruta_;
    bool EsServidor() const { return motor_ == &Motor::Servidor(); }

    const Motor* motor_ = &Motor::Archivo();
    QSqlDatabase db_;
    // La conexión de libpq con que se abrió: la que nombran las sentencias guardadas aunque el
    // controlador ya la haya cerrado.
    pg_conn* nativoPg_ = nullptr;
    int profundidad_ = 0;
    int esperaOcupado_;
    std::optional<ErrorBase> primerError_;
};

// Única forma de escribir un valor de afuera como literal SQL.
QString LiteralSql(const QVariant& valor);
