#pragma once

#include <QDialog>
#include <memory>

#include "supervision/Trabajo.h"

class QCheckBox;
class QLabel;
class QRadioButton;
class ModeloEstadisticas;
class QAbstractItemModel;
class QTableView;
class Sesion;

class QChartView;

namespace Ui {
class frmEstadisticas;
}

// Estadísticas del trabajo de los operadores: la tabla (ordenable por cualquier columna), el
// gráfico de parcelas por día de cada operador y el fin previsto del lote.
class frmEstadisticas : public QDialog {
    Q_OBJECT
  public:
    frmEstadisticas(Sesion& sesion, qint32 numero, QWidget* padre = nullptr);
    ~frmEstadisticas() override;

    // Vuelve a leer según lo elegido (el lote o todos, por día o por operador).
    void Cargar();

    QTableView* grdDatos() const;
    QAbstractItemModel* modelo() const;
    QRadioButton* optTodos() const;
    QCheckBox* chkResumen() const;
    QLabel* lblFin() const;
    QChartView* grafico() const;

  private:
    void llenarTabla(const QList<supervision::FilaEstadistica>& filas, bool resumen);
    void llenarGrafico(const QList<supervision::FilaEstadistica>& filas);
    void mostrarFin();

    Sesion& sesion_;
    qint32 numero_;
    std::unique_ptr<Ui::frmEstadisticas> ui_;
    ModeloEstadisticas* modelo_;
};
