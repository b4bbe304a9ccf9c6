#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <functional>
#include <memory>

#include "history/Historial.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QTableView;
class Sesion;

namespace Ui {
class frmHistorial;
}

// Las filas del historial de a páginas: la ventana abre con las más nuevas y lee las siguientes
// al bajar, así un lote con millones de cambios abre enseguida.
class ModeloHistorial : public QAbstractTableModel {
    Q_OBJECT
  public:
    ModeloHistorial(Sesion& sesion, QObject* padre = nullptr);

    // Vuelve a leer desde el principio con el filtro dado.
    void Filtrar(const historial::Filtro& filtro);
    const historial::Fila& FilaEn(int fila) const { return filas_.at(fila); }

    int rowCount(const QModelIndex& padre = {}) const override;
    int columnCount(const QModelIndex& padre = {}) const override;
    QVariant data(const QModelIndex& indice, int rol) const override;
    QVariant headerData(int seccion, Qt::Orientation orientacion, int rol) const override;
    bool canFetchMore(const QModelIndex& padre) const override;
    void fetchMore(const QModelIndex& padre) override;

    static constexpr int kEventosPorPagina = 200;

  private:
    // La página que sigue a las filas leídas; ajusta hayMas_.
    QList<historial::Fila> leerPagina();

    Sesion& sesion_;
    historial::Filtro filtro_;
    QList<historial::Fila> filas_;
    bool hayMas_ = false;
};

// Historial de una parcela (desde la carga, F8) o del lote (desde la lista de lotes), del más
// nuevo al más viejo, con filtros por operador, día y tipo.
class frmHistorial : public QDialog {
    Q_OBJECT
  public:
    // parcela vacía: todo el lote actual.
    frmHistorial(Sesion& sesion, std::optional<historial::ClaveParcela> parcela,
                 QWidget* padre = nullptr);
    ~frmHistorial() override;

    // Lee la primera página; false si la base falló (ya se avisó).
    bool preparar();
    void ejecutar();

    ModeloHistorial& modelo() { return *modelo_; }
    QTableView* grdHistorial() const;
    QComboBox* cboOperador() const;
    QCheckBox* chkDia() const;
    QDateEdit* dtpDia() const;
    QComboBox* cboTipo() const;
    // Aplica los filtros elegidos.
    void Filtrar();

  private:
    Sesion& sesion_;
    std::optional<historial::ClaveParcela> parcela_;
    std::unique_ptr<Ui::frmHistorial> ui_;
    ModeloHistorial* modelo_;
};

// Las teclas del historial en la ventana de carga: F8 muestra el de la parcela actual y Ctrl+Z
// (recorriendo) deshace el último guardado del operador en el lote, con confirmación.
class TeclasHistorial : public QObject {
    Q_OBJECT
  public:
    TeclasHistorial(QWidget* ventana, Sesion& sesion, std::function<QVariantMap()> parcelaActual,
                    std::function<bool()> recorriendo, std::function<void(qint64 id)> alDeshacer);

    void MostrarHistorial();
    void DeshacerUltimo();
    // Cómo se abre la ventana; las pruebas la miran sin el lazo modal.
    std::function<void(frmHistorial&)> mostrar;

  private:
    QWidget* ventana_;
    Sesion& sesion_;
    std::function<QVariantMap()> parcelaActual_;
    std::function<bool()> recorriendo_;
    std::function<void(qint64)> alDeshacer_;
};
