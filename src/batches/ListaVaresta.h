#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <array>
#include <memory>

#include "output/ControlGeneracion.h"
#include "services/CBaseDatos.h"
#include "services/Mensajes.h"

class Sesion;

// Lista de lotes Varesta de la entidad (cuitActual), en el orden elegido por el usuario.
class ListaVaresta {
  public:
    explicit ListaVaresta(Sesion& sesion);

    struct Fila {
        qint32 numero = 0;
        QString informada;    // "Si" / "No"
        QString ultimaFecha;  // dd/mm/yyyy hh:mm:ss, vacía si nunca se generó
    };

    // Vuelve a leer la lista; con criterio no vacío queda en la primera fila que lo cumple.
    void Cargar(const QString& criterio);
    bool HayFilas() const { return registros_ && registros_->CantidadRegistros() > 0; }
    bool HayFilaActual() const { return registros_ && registros_->HayRegistroActual(); }
    int Cantidad() const { return registros_ ? registros_->CantidadRegistros() : 0; }
    int FilaActual() const;
    void IrA(int fila);
    // Busca la primera fila que cumple el criterio; false si ninguna lo cumple.
    bool Buscar(const QString& criterio);
    qint32 NumeroActual() const;
    // Criterio que vuelve a ubicar la fila actual después de otra lectura; vacío sin fila.
    QString CriterioActual() const;
    QList<Fila> Filas() const;
    const CRegistros* Registros() const { return registros_.get(); }

    // Orden de la lista tras un clic en el encabezado de la columna (0 número, 1 informada;
    // la fecha no cambia el orden). sentido > 0 es ascendente.
    void OrdenarPorColumna(int columna, qint16 sentido);
    const QString& Orden() const { return orden_; }
    void FijarOrden(const QString& orden) { orden_ = orden; }

  private:
    Sesion& sesion_;
    QString orden_ = QStringLiteral("numero,genero");
    std::unique_ptr<CRegistros> registros_;
};

// Agrega el lote con el número tecleado. Si no puede, deja en avisos por qué ("El Varesta ya
// existe." o el error del motor) y devuelve false sin agregar nada. Si lo agrega, deja en
// criterio el criterio que ubica el lote nuevo.
bool AgregarVaresta(Sesion& sesion, const QString& numeroTexto, QString& criterio, Avisos& avisos);

// Totales del lote actual (condicionActual), en el orden de las casillas de la lista.
enum TotalVaresta {
    Importadas = 0,
    Identificadas,
    PendientesDeCarga,
    Informadas,
    Partidos,
    NoUbicadas,
    CargadasNoInformadas,
    CantidadTotales
};
using TotalesVaresta = std::array<qint64, CantidadTotales>;
TotalesVaresta CalcularTotales(Sesion& sesion);
// "###,##0" con el separador de miles de la configuración regional.
QString FormatoTotal(const QLocale& regional, qint64 valor);

// Árbol del lote: imagen de los nodos de detalle y una generación por fecha de envío.
QString ImagenDetalle(Sesion& sesion);  // "lleno" si todas las parcelas están cargadas
struct GeneracionInformada {
    QString clave;  // "Cl" + yyyymmdd hh:mm:ss
    QString texto;  // "Informado " + dd/mm/yyyy hh:mm:ss
};
QList<GeneracionInformada> GeneracionesInformadas(Sesion& sesion);
// Parcelas del lote actual todavía no enviadas.
qint32 ParcelasSinEnviar(Sesion& sesion);

// Texto de fecha del motor ('YYYY-MM-DD HH:MM:SS') como lo muestra la lista.
QString FechaVisible(const QVariant& valor);
