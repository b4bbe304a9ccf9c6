#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>

class CBaseDatos;
class SentenciaMotor;
class CargaMasiva;

// Lo que cambia de un motor a otro (el archivo SQLite de siempre o un servidor PostgreSQL de la
// oficina): nombres de tipos y DDL, candados, carga masiva, catálogo, copia de la base y las
// sentencias preparadas. Se elige una vez, al abrir la base; quien escribe SQL común le pide aquí
// sólo la parte que difiere, nunca pregunta en cuál corre. Implementaciones en services/sqlite/ y
// services/pg/.
class Motor {
  public:
    virtual ~Motor() = default;

    // El del archivo Calix.mdb: el de las bases que se crean en el puesto.
    static const Motor& Archivo();
    // El de un servidor PostgreSQL de la oficina.
    static const Motor& Servidor();

    // ---- Tipos y DDL. Las restricciones y sus nombres son los mismos en los dos.
    virtual QString TipoEntero() const = 0;  // de 64 bits
    virtual QString TipoReal() const = 0;
    virtual QString TipoTexto() const = 0;
    virtual QString TipoSiNo() const = 0;  // 0/1
    // Un valor de cualquier tipo (el historial guarda los de antes y después).
    virtual QString TipoValor() const = 0;
    // Regla de una fecha guardada como texto 'YYYY-MM-DD HH:MM:SS'.
    virtual QString ReglaFecha(const QString& columna) const = 0;
    // Tipo de una clave entera que numera el motor.
    virtual QString ClaveNumerada() const = 0;
    // Comienzo de CREATE TABLE; en el servidor siempre si no existe (lo crea quien llega primero).
    virtual QString CrearTabla(bool siNoExiste) const = 0;
    // Lo que sigue al paréntesis de CREATE TABLE; sinRowid: la clave es la fila.
    virtual QString FinTabla(bool sinRowid = false) const = 0;
    // La columna de la identidad estable de la fila que el motor no da solo; vacío si la da.
    virtual QString ColumnaIdentidad(const QString& tabla) const = 0;
    // Nombre de la clave primaria de la tabla (en el servidor es único en toda la base).
    virtual QString NombreClave(const QString& tabla) const = 0;
    // Los campos de un índice tal como los pide el motor, terminados en la identidad de la fila
    // (identidad: su columna) para que un orden por ella se lea del índice.
    virtual QStringList CamposIndice(QStringList campos, const QString& identidad) const = 0;
    // La columna ordenada byte a byte, como el archivo ordena el texto.
    virtual QString OrdenBinario(const QString& columna) const = 0;

    // ---- Expresiones.
    // Un entero no negativo con al menos cifras dígitos.
    virtual QString Cifras(const QString& expresion, int cifras) const = 0;
    // Verdadero si el texto sólo tiene dígitos (también si está vacío).
    virtual QString SoloCifras(const QString& expresion) const = 0;
    // Una pieza de un texto que arma Armar: un texto fijo, un entero con al menos cifras dígitos
    // y el signo delante (el "000" de Format; NULL vale 0) o una expresión de texto.
    struct Pieza {
        enum Clase { Fijo, Numero, Texto } clase;
        QString valor;
        int cifras = 0;
    };
    // El texto de las piezas en una expresión (en el archivo, un solo printf por fila).
    virtual QString Armar(const QList<Pieza>& piezas) const = 0;

    // ---- Catálogo y listado.
    // Las columnas NOT NULL de la tabla del único parámetro, en minúsculas; sin la identidad.
    virtual QString ColumnasObligatorias() const = 0;
    // Una marca de parámetro entero que el motor reconoce como tal en una lista VALUES.
    virtual QString MarcaEntera() const = 0;
    // La junta que lee las tablas en el orden escrito (la lista de rowid primero).
    virtual QString JuntaEnOrden() const = 0;
    // Una lista de enteros dada como texto en el único parámetro, como tabla b(value, key), key
    // su lugar contado desde PrimerLugar(); TextoDeEnteros arma ese texto.
    virtual QString TablaDeEnteros() const = 0;
    virtual QString TextoDeEnteros(const qint64* desde, const qint64* hasta) const = 0;
    virtual int PrimerLugar() const = 0;
    // " IS ?" en el archivo: la igualdad con un parámetro que también iguala los nulos.
    virtual QString IgualConNulos() const = 0;

  protected:
    // Los enteros separados por comas entre abre y cierra.
    static QString ListaEnteros(const qint64* desde, const qint64* hasta, QChar abre, QChar cierra);

  public:
    // ---- Candados: una unidad que escribe toma lo que escribe. En el archivo la transacción ya
    // toma la base entera y no hace falta más.
    // Sufijo de la lectura de una fila que se va a reescribir.
    virtual QString BloqueoFila() const = 0;
    // Toma el lote (entidad, numero) hasta el fin de la transacción; lanza ArchivoEnUso si otro
    // lo tiene más de la espera de la conexión.
    virtual void TomarLote(CBaseDatos& base, qint32 entidad, qint32 numero,
                           bool exclusivo) const = 0;

    // ---- Carga masiva: la tabla de paso de la sesión y el camino rápido hacia ella.
    // Deja la tabla lista para que sólo esta sesión la vea (en el servidor otros puestos importan
    // a la vez; en el archivo hay un solo escritor).
    virtual void TablaDePasoPropia(CBaseDatos& base, const QString& tabla) const = 0;
    virtual std::unique_ptr<CargaMasiva> NuevaCarga(CBaseDatos& base, const QString& tabla,
                                                    const QStringList& columnas) const = 0;

    // ---- La base como un todo.
    // La base es un archivo del puesto: se copia y se restaura copiándolo, y el arranque la crea y
    // la migra. Si no, la cuida quien administra el servidor y la comparten varios puestos.
    virtual bool CopiaPorArchivo() const = 0;
    // El esquema vive en una base compartida: quien conecta crea lo que falta con el candado del
    // esquema (crear y migrar a la vez), y es el destino de la migración de un archivo.
    virtual bool EsquemaCompartido() const = 0;

    // ---- Sentencias preparadas (la mitad de Sentencia que depende del motor).
    virtual std::unique_ptr<SentenciaMotor> Preparar(CBaseDatos& base,
                                                     const QString& sql) const = 0;
};

// Datos de conexión al servidor, de Calix.ini [BaseDatos]. Sin contraseña: la da libpq desde su
// archivo de contraseñas (~/.pgpass, PGPASSFILE) o de servicios (PGSERVICEFILE).
struct ConexionServidor {
    QString servidor;  // nombre del equipo o carpeta del socket Unix
    int puerto = 5432;
    QString base;
    QString usuario;
    QString servicio;  // service= de pg_service.conf; vacío si no se usa
    QString modoSsl;   // sslmode de libpq; vacío: el de libpq (prefer)
    // La que se escribió en la ventana de ingreso: sólo en memoria, nunca en un archivo. Vacía:
    // la de .pgpass o del archivo de servicios.
    QString contrasena;
    // La ejecución de Calix que conecta: la conexión lleva application_name 'Calix <sesion>',
    // y así el servidor sabe si esa ejecución sigue viva (las reservas de "Mod" de una que
    // murió quedan libres). Sólo letras, cifras, '-' y '_'.
    QString sesion;
    // Lo que ya se vio mal al leer Calix.ini (una clave con dos valores): lo dice Revisar.
    QString invalida;
    // Texto para los mensajes: usuario@servidor:puerto/base.
    QString Descripcion() const;
    // Vacío si cada valor se puede pasar a libpq tal como está escrito; si no, el motivo, con
    // la clave de Calix.ini que hay que corregir.
    QString Revisar() const;
};
