#pragma once

#include <QDialog>
#include <QList>

#include "backup/Respaldos.h"

class QLabel;
class QPushButton;
class QTableWidget;
class Sesion;

// Copias de respaldo: la lista con fecha, motivo y totales; copiar ahora y restaurar. Con la base
// dañada (al arrancar) sólo restaura, y propone primero la copia buena más nueva.
class frmRespaldos : public QDialog {
    Q_OBJECT
  public:
    frmRespaldos(Sesion& sesion, bool baseDanada, QWidget* padre = nullptr);

    QTableWidget* grilla() const { return grdRespaldos_; }
    QPushButton* cmdRespaldar() const { return cmdRespaldar_; }
    QPushButton* cmdRestaurar() const { return cmdRestaurar_; }
    QPushButton* cmdOtro() const { return cmdOtro_; }
    QPushButton* cmdCerrar() const { return cmdCerrar_; }
    const QList<respaldo::Respaldo>& Copias() const { return copias_; }
    // Si se restauró una copia mientras la ventana estuvo abierta.
    bool Restaurada() const { return restaurada_; }

    void Cargar();
    void Respaldar();
    void Restaurar();
    void RestaurarOtro();

  private:
    bool restaurarArchivo(const QString& archivo, const QString& descripcion);

    Sesion& sesion_;
    bool danada_;
    bool restaurada_ = false;
    QList<respaldo::Respaldo> copias_;
    QLabel* lblCarpeta_;
    QTableWidget* grdRespaldos_;
    QPushButton* cmdRespaldar_;
    QPushButton* cmdRestaurar_;
    QPushButton* cmdOtro_;
    QPushButton* cmdCerrar_;
};
