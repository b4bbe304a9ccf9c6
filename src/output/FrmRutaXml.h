#pragma once

#include <QDialog>
#include <QList>

#include "output/RutaXml.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class Sesion;

// Elección de la carpeta que recibe los documentos de resultados y su paquete.
class FrmRutaXml : public QDialog {
    Q_OBJECT
  public:
    explicit FrmRutaXml(Sesion& sesion, QWidget* padre = nullptr);

    // Carga la ventana y la muestra en forma modal; vuelve al cerrarse.
    void ejecutar();
    // Carga de cada apertura: no aceptada y en la carpeta propuesta, elija lo que se eligiera.
    void cargar();

    // Valen también con la ventana cerrada: lo de la última vez que estuvo abierta.
    bool CerroAceptando() const { return aceptado_; }
    QString DevolverRuta() const { return ruta_; }

    // Lugares raíz que ofrece la lista; los del equipo salvo que quien abre diga otros.
    QList<rutaxml::Lugar> lugares;

    void Accion(QAbstractButton* boton);
    // Lo que hacen el cambio de lugar y la apertura de una carpeta en el árbol.
    void CambiarLugar(int indice);
    bool AbrirCarpeta(const QString& ruta);

    QAbstractButton* cmdMant(int indice) const;
    QComboBox* Drive1() const { return Drive1_; }
    QTreeWidget* Dir1() const { return Dir1_; }
    // Rol de datos de los nodos del árbol: ruta completa de la carpeta.
    static constexpr int kRolRuta = Qt::UserRole;
    // Si el nodo ya leyó sus subcarpetas.
    static constexpr int kRolLeido = Qt::UserRole + 1;

  public Q_SLOTS:
    void reject() override;

  protected:
    void keyPressEvent(QKeyEvent* evento) override;

  private:
    void mostrarLugar(int indice);
    QTreeWidgetItem* nodoDe(const QString& ruta);
    void leerSubcarpetas(QTreeWidgetItem* nodo, bool releer = false);
    // Sin padre va a la raíz del árbol, salvo suelto (para insertarlo después en su lugar).
    QTreeWidgetItem* nuevoNodo(QTreeWidgetItem* padre, const QString& nombre, const QString& ruta,
                               bool suelto = false);
    void alCambiarCarpeta(QTreeWidgetItem* nodo);
    bool verificarSobreescritura();
    void cerrar(bool aceptado);

    Sesion& sesion_;
    bool aceptado_ = false;
    QString ruta_;
    int lugarActual_ = -1;

    QLabel* Label1_;
    QLabel* Label2_;
    QComboBox* Drive1_;
    QTreeWidget* Dir1_;
    QList<QAbstractButton*> botones_;
};
