#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariantList>
#include <memory>
#include <optional>

#include "services/ErrorBase.h"

class CBaseDatos;
class SentenciaMotor;

// Unidad de trabajo que escribe: abre una transacción (BEGIN IMMEDIATE en la exterior, un punto
// de guardado si ya hay una abierta) y la deshace en cualquier salida que no pase por Confirmar,
// también por excepción. Si el motor ya la deshizo solo (disco lleno, error de E/S), deshacer no
// falla: el error que vale es el primero.
class Transaccion {
  public:
    explicit Transaccion(CBaseDatos& base);
    ~Transaccion();
    Transaccion(const Transaccion&) = delete;
    Transaccion& operator=(const Transaccion&) = delete;

    void Confirmar();
    // Deshace ya; no lanza. Después no queda nada que confirmar.
    void Deshacer() noexcept;
    bool Activa() const { return activa_; }

  private:
    CBaseDatos& base_;
    int profundidad_;
    bool activa_ = false;
};

// Sentencia preparada sobre el manejador nativo, para los caminos que repiten una sentencia
// muchas veces. Se finaliza sola; los errores llegan como ErrorBase con el número del motor. Lo
// que hace cada motor está en su SentenciaMotor, que da el motor de la base al preparar.
class Sentencia {
  public:
    Sentencia(CBaseDatos& base, const QString& sql);
    ~Sentencia();
    Sentencia(const Sentencia&) = delete;
    Sentencia& operator=(const Sentencia&) = delete;

    void entero(int indice, qint64 valor);
    // El texto debe vivir hasta ejecutar(); un texto vacío se guarda vacío, no nulo.
    void texto(int indice, QStringView valor);
    // Lo mismo con un texto en UTF-8 (el que se lee de otra base), sin convertirlo; también debe
    // vivir hasta ejecutar().
    void textoUtf8(int indice, QByteArrayView valor);
    // Fechas con el formato de texto que guarda el motor.
    void valor(int indice, const QVariant& valor);
    // Enlaza los valores desde el índice dado; devuelve el índice siguiente.
    int valores(int desde, const QVariantList& valores);
    // Corre la sentencia hasta el final y la deja lista para otra vuelta.
    void ejecutar();
    // Un paso: true mientras hay fila; columna() la lee. reiniciar() la deja lista otra vez.
    bool paso();
    // Corre la consulta y da una columna entera como enteros (-1 donde no guarda un entero): la
    // lista de rowid de un millón de filas. En el servidor el resultado llega de una vez y no de
    // a una fila, que cuesta más que las filas mismas.
    QVector<qint64> columnaEnteros(int indice);
    QVariant columna(int indice) const;
    // La columna como texto UTF-8 (vacío si es nula), sin copiarla: vale hasta el próximo paso.
    // Es la lectura de los recorridos de un millón de filas.
    QByteArrayView textoUtf8(int indice) const;
    // El valor si la columna guarda un entero: el recorrido lo formatea sin que el motor lo pase
    // a texto.
    std::optional<qint64> enteroGuardado(int indice) const;
    int columnas() const;
    QString nombreColumna(int indice) const;
    void reiniciar();
    // Filas que cambió la última ejecución.
    qint64 filasAfectadas() const;

  private:
    template <typename F>
    auto anotando(F&& f) -> decltype(f());

    CBaseDatos& base_;
    std::unique_ptr<SentenciaMotor> impl_;
    qint64 afectadas_ = 0;
};
