#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "services/ErroresMotor.h"

class QSqlDatabase;

// Lo que un conjunto de registros pide a su conexión para escribir: que la transacción abierta
// siga viva y que se anote el error que la haya deshecho.
class GuardiaEscritura {
  public:
    virtual void exigirTransaccionViva() = 0;
    virtual void anotar(const ErrorBase& error) = 0;

  protected:
    ~GuardiaEscritura() = default;
};

// Conjunto de registros: instantánea de una consulta que se navega, busca, agrega y edita.
// Guarda todas sus filas en memoria: es para resultados chicos; un listado grande va por
// ModeloVentana.
class CRegistros {
  public:
    CRegistros(GuardiaEscritura& guardia, const QString& conexion, const QString& sql,
               const QVariantList& parametros, bool actualizable);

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
    // Posición del campo sin distinguir mayúsculas (el servidor da los nombres en minúsculas).
    int IndiceCampo(const QString& campo) const { return indiceCampo(campo); }
    QVariant Valor(const QString& campo) const;
    QVariant Valor(int columna) const;

    // Alta y edición al estilo del motor: AgregarNuevo/Editar, Fijar y Actualizar.
    void AgregarNuevo();
    void Editar();
    void Fijar(const QString& campo, const QVariant& valor);
    void Actualizar();
    void CancelarActualizacion();
    void IrAUltimoModificado();

    // Busca desde el principio la primera fila que cumple el criterio (SQL sin WHERE), en el
    // orden del conjunto. La posición la calcula el motor.
    bool BuscarPrimero(const QString& criterio);
    bool SinCoincidencia() const { return sinCoincidencia_; }

    QString TablaBase() const { return tabla_; }
    QStringList ClavePrincipal() const;

  private:
    int indiceCampo(const QString& campo) const;
    void exigirActual() const;
    void exigirActualizable() const;
    QVector<QVariant> leerFila(qint64 idFila);
    QSqlDatabase base() const;
    int buscarPorId(const QString& criterio);

    GuardiaEscritura* motor_;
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
    // Tras un alta o una edición el orden en memoria ya no es el de la consulta.
    bool alterado_ = false;
};
