#pragma once

#include <QAbstractTableModel>
#include <array>

class ModeloVentana;

// Las seis columnas de la grilla de carga sobre el listado leído por ventanas: títulos,
// alineación y ancho de cada una. No guarda filas: todo lo pide al listado.
class GrillaParcelas : public QAbstractTableModel {
    Q_OBJECT
  public:
    struct Columna {
        const char* titulo;
        const char* campo;
        Qt::Alignment alineacion;
        int ancho;  // en twips
    };
    static const std::array<Columna, 6> kColumnas;

    explicit GrillaParcelas(ModeloVentana& listado, QObject* padre = nullptr);

    int rowCount(const QModelIndex& padre = {}) const override;
    int columnCount(const QModelIndex& padre = {}) const override;
    QVariant data(const QModelIndex& indice, int rol = Qt::DisplayRole) const override;
    QVariant headerData(int seccion, Qt::Orientation orientacion,
                        int rol = Qt::DisplayRole) const override;

  private:
    void ubicarColumnas();

    ModeloVentana& listado_;
    std::array<int, 6> columnas_{};  // columna del listado de cada columna de la grilla
};
