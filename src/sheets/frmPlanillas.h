#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

#include "sheets/Planillas.h"

class QComboBox;
class QPushButton;
class QTableView;
class Sesion;

namespace Ui {
class frmPlanillas;
}

// Las planillas leídas, una por fila.
class ModeloPlanillas : public QAbstractTableModel {
    Q_OBJECT
  public:
    using QAbstractTableModel::QAbstractTableModel;
    void Poner(QList<planillas::Planilla> filas);
    const planillas::Planilla& FilaEn(int fila) const { return filas_.at(fila); }

    int rowCount(const QModelIndex& padre = {}) const override;
    int columnCount(const QModelIndex& padre = {}) const override;
    QVariant data(const QModelIndex& indice, int rol) const override;
    QVariant headerData(int seccion, Qt::Orientation orientacion, int rol) const override;

  private:
    QList<planillas::Planilla> filas_;
};

// Planillas del lote para quien supervisa: estado, avance y persona de cada una; filtros por
// estado y persona; asignar, aprobar o devolver con una nota las elegidas, todo con el teclado.
class frmPlanillas : public QDialog {
    Q_OBJECT
  public:
    frmPlanillas(Sesion& sesion, qint32 lote, QWidget* padre = nullptr);
    ~frmPlanillas() override;

    // Lee las planillas con los filtros elegidos (y las personas de su lista).
    void Cargar();
    // Los pasos sobre las filas elegidas; avisan lo que no se pudo.
    void Asignar();
    void Aprobar();
    void Devolver();
    // Elige las filas de esas planillas (las pruebas y el reintento tras un cambio).
    void Elegir(const QList<qint32>& numeros);
    QList<qint32> Elegidas() const;

    // Lo que se pregunta; las pruebas lo contestan sin diálogos. Nada: se canceló.
    std::function<std::optional<QString>(const QStringList& personas)> pedirPersona;
    std::function<std::optional<QString>()> pedirNota;

    ModeloPlanillas& modelo() { return modelo_; }
    QTableView* grdPlanillas() const;
    QComboBox* cboEstado() const;
    QComboBox* cboPersona() const;

  private:
    void dar(planillas::Paso paso, const QString& persona, const QString& nota);

    Sesion& sesion_;
    qint32 lote_;
    std::unique_ptr<Ui::frmPlanillas> ui_;
    ModeloPlanillas modelo_;
};
