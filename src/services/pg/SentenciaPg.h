#pragma once

#include <libpq-fe.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <QVector>
#include <optional>
#include <vector>

#include "services/ErrorBase.h"
#include "services/SentenciaMotor.h"

// La sentencia preparada en el servidor, por libpq: la mitad PostgreSQL de Sentencia. Las filas
// llegan de a una (modo de una fila), así un recorrido de un millón no las junta en memoria.
class SentenciaPg : public SentenciaMotor {
  public:
    SentenciaPg(PGconn* conexion, const QString& sql, QString destino);
    ~SentenciaPg() override;
    SentenciaPg(const SentenciaPg&) = delete;
    SentenciaPg& operator=(const SentenciaPg&) = delete;

    void fijar(int indice, QByteArray valor);  // desde 1, como SQLite
    void nulo(int indice);
    void entero(int indice, qint64 valor) override;
    void texto(int indice, QStringView valor) override;
    void textoUtf8(int indice, QByteArrayView valor) override;
    void valor(int indice, const QVariant& valor) override;
    qint64 ejecutar() override;
    bool paso() override;
    // La columna entera como enteros, de un solo resultado y no de a una fila: para un millón de
    // rowid el modo de una fila cuesta más que las filas mismas.
    QVector<qint64> columnaEnteros(int indice) override;
    void reiniciar() override;
    QVariant columna(int indice) const override;
    QByteArrayView textoUtf8(int indice) const override;
    std::optional<qint64> enteroGuardado(int indice) const override;
    int columnas() const override;
    // El nombre como lo escribió la aplicación (el servidor lo guarda en minúsculas).
    QString nombreColumna(int indice) const override;

    // Las sentencias quedan preparadas en la conexión para la próxima vez: un guardado no paga
    // PREPARE y DEALLOCATE por cada una. Se olvidan antes de cerrar o rehacer la conexión, y
    // después de cambiar el esquema (una consulta con * cambiaría de columnas): con liberar, la
    // conexión sigue y se liberan también en el servidor.
    static void Olvidar(PGconn* conexion, bool liberar);

  private:
    ErrorBase error(const PGresult* resultado) const;
    void descartarResto();
    void tomarConexion();
    void cortar();
    void soltarConexion();
    const PGresult* descripcion() const;

    PGconn* conexion_;
    QString destino_;
    QByteArray nombre_;
    QByteArray sql_;  // sólo para las que no se preparan (SAVEPOINT, SET...)
    bool preparada_ = false;
    bool guardada_ = false;  // la conserva la conexión: no se libera al destruirla
    std::vector<QByteArray> valores_;
    std::vector<char> nulos_;
    PGresult* fila_ = nullptr;
    mutable PGresult* descripcion_ = nullptr;
    bool enCurso_ = false;
    bool entera_ = false;
    bool cortada_ = false;  // otra sentencia terminó su lectura
    int n_ = 0;             // fila del resultado entero; en el modo de una fila, siempre 0
    qint64 afectadas_ = 0;
};
