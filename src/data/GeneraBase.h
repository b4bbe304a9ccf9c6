#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "services/Motor.h"

class CBaseDatos;

// Tipos de campo del motor original, que se conservan en SQLite con restricciones.
enum class TipoCampo { Doble, Entero, EnteroLargo, SiNo, FechaHora, Texto };

struct CampoDef {
    QString nombre;
    TipoCampo tipo;
    int largo = 0;  // sólo para Texto
    bool requerido = false;
};

struct TablaDef {
    QString nombre;
    QList<CampoDef> campos;
    QStringList clave;  // clave principal "PrimaryKey", vacía si no tiene
};

// Esquema de Calix.mdb: Varesta, importacion y Parcelas, con los campos en su orden.
const QList<TablaDef>& EsquemaLocal();
const TablaDef& TablaEsquema(const QString& nombre);
// Los archivos de las generaciones en curso (o cortadas): tabla propia de esta aplicación, que
// la creación y la migración agregan.
const TablaDef& TablaGeneracionEnCurso();
// Las parcelas que un operador tomó con "Mod": quién, desde qué puesto y hasta cuándo vale la
// reserva. Otro puesto que pide la misma parcela sabe enseguida quién la tiene.
const TablaDef& TablaReservaParcela();
// Tablas de la supervisión (data/TablasSupervision.cpp): el trabajo de cada operador por día y
// lote, quién cargó cada parcela, las muestras de verificación y las parcelas verificadas. Las
// crean la creación de la base y la migración de un archivo anterior.
namespace supervision {
const QList<TablaDef>& TablasSupervision();
}
// Definición SQL de una columna; conDefecto=false para las columnas que agrega la migración
// (un Sí/No vale Falso por defecto siempre).
// En el servidor los tipos son los del archivo: Sí/No smallint 0/1, fechas en texto, con las
// mismas restricciones y sus nombres (dicen qué error del motor dar).
QString DefinicionColumna(const CampoDef& campo, bool conDefecto, bool enClave = false,
                          const Motor& motor = Motor::Archivo());
// En el servidor cada tabla lleva además la columna rowid, la identidad estable de la fila que
// en el archivo da el motor.
QString SentenciaCrearTabla(const TablaDef& tabla, const Motor& motor = Motor::Archivo());

// Condiciones de los índices parciales: las parcelas pendientes (no enviadas) y las sin cargar.
// Las consultas las escriben tal cual: el motor usa un índice parcial sólo para una consulta que
// repite su condición.
inline constexpr char kParcelasPendientes[] = "par_Enviado=False";
inline constexpr char kParcelasSinCargar[] = "par_Cargado=False";
inline constexpr char kCallesCargadas[] = "par_Calle<>''";

// Índice que la base agrega a las claves del esquema; condicion vacía: de todas las filas.
struct IndiceDef {
    QString nombre;
    QString tabla;
    QStringList campos;
    QString condicion;
};

// Índices de Calix.mdb para el listado de la ventana de carga, que la creación y la migración
// agregan por igual.
const QList<IndiceDef>& IndicesLocales();
// CREATE INDEX tal como el motor la guarda en sqlite_master: la migración compara ese texto
// para saber si el índice falta o es de otra versión.
QString SentenciaCrearIndice(const IndiceDef& indice, const Motor& motor = Motor::Archivo());

// Escribe un Calix.mdb nuevo con las tres tablas, sus índices y sin filas. Lanza ErrorBase si
// falla.
void CrearBaseLocal(const QString& ruta);

// Crea en la base del servidor lo que le falte del esquema (tablas, columnas tardías, índices,
// funciones del dialecto), en una transacción y con el candado del esquema: dos puestos que
// arrancan juntos no lo crean dos veces. Crea y migra a la vez. true si la base estaba vacía.
bool PrepararEsquemaServidor(CBaseDatos& base);
// Los nombres de tablas y columnas con su forma, para leerlos así del servidor.
void RegistrarNombresEsquema();

// Versión del esquema, en PRAGMA user_version: la creación la escribe y la migración la pone al
// día. Un archivo de una versión mayor es de un Calix más nuevo (no se restaura).
// 2: el último domicilio de cada operador (UltimoDomicilio).
inline constexpr int kVersionEsquema = 2;

// Columnas agregadas por versiones posteriores, en el orden en que se agregan.
QStringList ColumnasTardias();
