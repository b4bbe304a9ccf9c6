#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVector>
#include <optional>

// Fecha y hora en el formato de texto que guarda el motor ('YYYY-MM-DD HH:MM:SS').
QString TextoFechaMotor(const QDateTime& momento);
// Y al revés: inválida si el texto no tiene esa forma.
QDateTime FechaDeTextoMotor(const QString& texto);

// La mitad de Sentencia que depende del motor: una por motor, elegida al preparar. Los errores
// salen como ErrorBase; Sentencia los anota en la base y exige la transacción viva.
class SentenciaMotor {
  public:
    virtual ~SentenciaMotor() = default;

    virtual void entero(int indice, qint64 valor) = 0;
    virtual void texto(int indice, QStringView valor) = 0;
    virtual void textoUtf8(int indice, QByteArrayView valor) = 0;
    virtual void valor(int indice, const QVariant& valor) = 0;
    // Corre hasta el final, deja lista otra vuelta y devuelve las filas que cambió.
    virtual qint64 ejecutar() = 0;
    virtual bool paso() = 0;
    virtual QVector<qint64> columnaEnteros(int indice) = 0;
    virtual QVariant columna(int indice) const = 0;
    virtual QByteArrayView textoUtf8(int indice) const = 0;
    virtual std::optional<qint64> enteroGuardado(int indice) const = 0;
    virtual int columnas() const = 0;
    virtual QString nombreColumna(int indice) const = 0;
    virtual void reiniciar() = 0;
};
