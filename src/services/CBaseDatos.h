#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

#include "services/ErrorBase.h"

struct sqlite3;
class QSqlError;

// Definición de una tabla tal como la recorre la aplicación: nombre y campos en orden.
struct CTablaDef {
    QString nombre;
    QStringList campos;
};

// Conjunto de registros: instantánea de una consulta que se navega, busca, agrega y edita.
class CRegistros {
  public:
    CRegistros(const QString& conexion, const QString& sql, const QVariantList& parametros,
               bool actualizable);

    int CantidadRegistros() const { return static_cast<int>(filas_.size()); }
    bool Fin() const { return actual_ >= filas_.size(); }
    bool Inicio() const { return actual_ < 0; }
    bool HayRegistroActual() const { return actual_ >= 0 && actual_ < filas_.size(); }
    void MoverPrimero() { actual_ = 0; }
    void MoverUltimo() { actual_ = filas_.isEmpty() ? 0 : static_cast<int>(filas_.size()) - 1; }
    void MoverSiguiente();
    void MoverAnterior();
    int Posicion() const { return actual_; }
    void IrA(int posicion);

    const QStringList& Campos() const { return campos_; }
    bool TieneCampo(const QString& campo) const { return indiceCampo(campo) >= 0; }
    QVariant Valor(const QString& campo) const;
    QVariant Valor(int columna) const;

    // Alta y edición al estilo del motor: AgregarNuevo/Editar, Fijar y Actualizar.
    void AgregarNuevo();
    void Editar();
    void Fijar(const QString& campo, const QVariant& valor);
    void Actualizar();
    void CancelarActualizacion();
    void IrAUltimoModificado();

    // Busca desde el principio la primera fila que cumple el criterio (SQL sin WHERE).
    bool BuscarPrimero(const QString& criterio);
    bool SinCoincidencia() const { return sinCoincidencia_; }

    QString TablaBase() const { return tabla_; }
    QStringList ClavePrincipal() const;

  private:
    int indiceCampo(const QString& campo) const;
    void exigirActual() const;
    QVector<QVariant> leerFila(qint64 idFila);
    QSqlDatabase base() const;

    QString conexion_;
    QString sql_;
    QVariantList parametros_;
    QString tabla_;
    QStringList campos_;
    QVector<QVector<QVariant>> filas_;
    QVector<qint64> ids_;
    int actual_ = 0;
    enum class Modo { Ninguno, Agregando, Editando } modo_ = Modo::Ninguno;
    QVector<QVariant> buffer_;
    QVector<bool> modificado_;
    int ultimoModificado_ = -1;
    bool sinCoincidencia_ = false;
};

// Acceso a una base de datos (SQLite en lugar de Jet), con los números de error del motor.
class CBaseDatos {
  public:
    CBaseDatos();
    ~CBaseDatos();
    CBaseDatos(const CBaseDatos&) = delete;
    CBaseDatos& operator=(const CBaseDatos&) = delete;

    // 0 si la base quedó abierta; si no, el número de error del motor.
    int Abrir(const QString& ruta, const QString& acceso, bool exclusiva, bool soloLectura,
              int* numeroError = nullptr, QString* textoError = nullptr);
    // Crea un archivo nuevo y vacío (para la creación de Calix.mdb).
    void Crear(const QString& ruta);

    enum Tipo { Dinamico = 0, Instantanea = 4 };
    std::unique_ptr<CRegistros> AbrirConsulta(const QString& sql, int tipo = Dinamico,
                                              const QVariantList& parametros = {});
    void Ejecutar(const QString& sql, const QVariantList& parametros = {});
    // Primer valor de la primera fila, o valorPorDefecto si no hay filas.
    QVariant Escalar(const QString& sql, const QVariantList& parametros = {},
                     const QVariant& valorPorDefecto = {});
    QList<CTablaDef> Tablas();

    void IniciarTransaccion();
    void ConfirmarTransaccion();
    void DeshacerTransaccion();
    int ProfundidadTransaccion() const { return profundidad_; }

    void Comprobar(QString& textoError);
    void MarcarCierre(bool valor);
    void Cerrar();

    bool EstaAbierta() const { return db_.isOpen(); }
    const QString& Ruta() const { return ruta_; }
    QSqlDatabase& db() { return db_; }
    // Manejador nativo para los caminos masivos; lanza ErrorBase si el controlador no es SQLite.
    sqlite3* Nativo();

    // Traduce un error de SQLite al número y texto del motor que esperan quienes llaman.
    static ErrorBase Traducir(const QSqlError& error, const QString& ruta = {});
    static ErrorBase TraducirTexto(int codigo, const QString& texto, const QString& ruta = {});

  private:
    void exigirAbierta() const;

    QString nombre_;
    QString ruta_;
    QSqlDatabase db_;
    int profundidad_ = 0;
};

// Única forma de escribir un valor de afuera como literal SQL.
QString LiteralSql(const QVariant& valor);
// Fecha y hora en el formato de texto que guarda el motor ('YYYY-MM-DD HH:MM:SS').
QString TextoFechaMotor(const QDateTime& momento);
