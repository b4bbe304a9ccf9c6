#pragma once

#include <QFile>
#include <QString>
#include <QVariant>

#include <sqlite3.h>

#include "services/CBaseDatos.h"

// Lo que comparten la copia y la restauración: la conexión nativa del motor (la copia en línea
// no pasa por Qt SQL), el volcado, los mensajes de sus fallas y los nombres de las copias.
namespace respaldo {

// Momento del nombre de una copia: Calix_AAAA-MM-DD_HH-MM-SS[-N]_motivo.mdb.
inline constexpr char kFormatoMomento[] = "yyyy-MM-dd_HH-mm-ss";

// Conexión nativa: la copia en línea del motor no pasa por Qt SQL.
class Nativa {
  public:
    Nativa() = default;
    ~Nativa() { cerrar(); }
    Nativa(const Nativa&) = delete;
    Nativa& operator=(const Nativa&) = delete;

    int abrir(const QString& ruta, int banderas) {
        cerrar();
        const int rc = sqlite3_open_v2(QFile::encodeName(ruta).constData(), &db, banderas, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_extended_result_codes(db, 1);
            sqlite3_busy_timeout(db, CBaseDatos::EsperaOcupadoPorOmision());
        }
        return rc;
    }
    void cerrar() {
        if (db) {
            sqlite3_close_v2(db);
            db = nullptr;
        }
    }
    // Primer valor de la sentencia; sin filas o con error, nulo y el código en rc.
    QVariant valor(const char* sql, int* rc = nullptr) const {
        sqlite3_stmt* st = nullptr;
        int r = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        QVariant v;
        if (r == SQLITE_OK) {
            r = sqlite3_step(st);
            if (r == SQLITE_ROW) {
                v = sqlite3_column_type(st, 0) == SQLITE_INTEGER
                        ? QVariant(static_cast<qint64>(sqlite3_column_int64(st, 0)))
                        : QVariant(QString::fromUtf8(
                              reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
                r = SQLITE_OK;
            } else if (r == SQLITE_DONE) {
                r = SQLITE_OK;
            }
        }
        sqlite3_finalize(st);
        if (rc) {
            *rc = r;
        }
        return v;
    }
    int ejecutar(const char* sql) const { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(db)); }
    int codigo() const { return sqlite3_extended_errcode(db); }

    sqlite3* db = nullptr;
};

// Copia página por página con la API de respaldo del motor, de una vez.
int volcar(sqlite3* origen, sqlite3* destino);
// Contador de cambios de la cabecera de la base, leído con el archivo que la conexión ya tiene
// abierto: abrir y cerrar otro descriptor del mismo archivo suelta todos los candados del
// proceso sobre él. Dentro de una transacción de lectura es el del momento que se lee; -1 si no
// se puede leer.
qint64 contadorCambios(sqlite3* db);
// El mensaje de una falla de la copia: disco lleno, sólo lectura o el del motor.
QString describir(int codigo, const QString& texto, const QString& ruta);
void sincronizarCarpeta(const QString& carpeta);
// Si el archivo tiene las tablas de una base de Calix.
bool tieneTablasCalix(const Nativa& base);
// La marca de que un archivo de paso pasó la revisión.
QString MarcaRevisada(const QString& temporal);
// Borra un archivo de paso, su diario y su marca.
void borrarPaso(const QString& temporal);

}  // namespace respaldo
