#pragma once

#include <QDialog>

#include "supervision/Trabajo.h"

class QCheckBox;
class QLabel;
class QRadioButton;
class ModeloEstadisticas;
class QAbstractItemModel;
class QTableView;
class Sesion;

class QChartView;

// Estadísticas del trabajo de los operadores: la tabla (ordenable por cualquier columna), el
// gráfico de parcelas por día de cada operador y el fin previsto del lote.
class frmEstadisticas : public QDialog {
    Q_OBJECT
  public:
    frmEstadisticas(Sesion& sesion, qint32 numero, QWidget* padre = nullptr);

    // Vuelve a leer según lo elegido (el lote o todos, por día o por operador).
    void Cargar();

    QTableView* grdDatos() const { return grdDatos_; }
    QAbstractItemModel* modelo() const;
    QRadioButton* optTodos() const { return optTodos_; }
    QCheckBox* chkResumen() const { return chkResumen_; }
    QLabel* lblFin() const { return lblFin_; }
    QChartView* grafico() const { return grafico_; }

  private:
    void llenarTabla(const QList<supervision::FilaEstadistica>& filas, bool resumen);
    void llenarGrafico(const QList<supervision::FilaEstadistica>& filas);
    void mostrarFin();

    Sesion& sesion_;
    qint32 numero_;
    QRadioButton* optLote_;
    QRadioButton* optTodos_;
    QCheckBox* chkResumen_;
    QTableView* grdDatos_;
    ModeloEstadisticas* modelo_;
    QChartView* grafico_;
    QLabel* lblFin_;
};
