/*
 * Declares the SQLite implementation of SentenciaMotor, which owns a compiled statement and
 * borrows the connection it runs on.
 */
#pragma once

#include "services/ErrorBase.h"
#include "services/SentenciaMotor.h"

class CBaseDatos;
// Forward declarations keep sqlite3.h out of the files that include this one.
struct sqlite3;
struct sqlite3_stmt;

// La sentencia preparada de SQLite, sobre el manejador nativo del archivo.
class SentenciaSqlite : public SentenciaMotor {
  public:
    SentenciaSqlite(CBaseDatos& base, const QString& sql);
    ~SentenciaSqlite() override;
    // A copy would finalize the same st_ twice.
    SentenciaSqlite(const SentenciaSqlite&) = delete;
    SentenciaSqlite& operator=(const SentenciaSqlite&) = delete;

    void entero(int indice, qint64 valor) override;
    void texto(int indice, QStringView valor) override;
    void textoUtf8(int indice, QByteArrayView valor) override;
    void valor(int indice, const QVariant& valor) override;
    qint64 ejecutar() override;
    bool paso() override;
    QVector<qint64> columnaEnteros(int indice) override;
    QVariant columna(int indice) const override;
    QByteArrayView textoUtf8(int indice) const override;
    std::optional<qint64> enteroGuardado(int indice) const override;
    int columnas() const override;
    QString nombreColumna(int indice) const override;
    void reiniciar() override;

  private:
    ErrorBase error() const;

    // Borrowed from CBaseDatos, so the connection must stay open while this object is in use.
    sqlite3* db_;
    QString ruta_;
    sqlite3_stmt* st_ = nullptr;
};
