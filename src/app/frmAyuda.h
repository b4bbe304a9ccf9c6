#pragma once

#include <QDialog>

class QTextBrowser;
class QTextBlock;
class QTextImageFormat;
class Sesion;

// Ventana de ayuda de la aplicación: muestra las páginas HTML de ayuda/ de la carpeta de Calix.
class frmAyuda : public QDialog {
    Q_OBJECT
  public:
    explicit frmAyuda(Sesion& sesion, QWidget* padre = nullptr);

    // Abre la página de contenido; si falta, avisa con el servicio de mensajes y da false.
    bool MostrarContenido();
    // Abre una página de ayuda/ (por ejemplo "lotes.html"); lo mismo si falta.
    bool MostrarPagina(const QString& pagina);
    // Página de la ventana a la que pertenece el control (la primera conocida al subir por sus
    // padres: una caja de mensajes toma la de su ventana); el contenido si ninguna tiene.
    static QString PaginaDe(const QWidget* control);
    QTextBrowser* visor() const { return visor_; }

  protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

  private:
    // Las imágenes miden hasta 1280 px: la ventana crece hasta su ancho si la pantalla da, y
    // una que igual no entra se achica al ancho de la vista.
    qreal anchoPedido(QTextImageFormat& imagen) const;
    qreal margenPagina(const QTextBlock& bloque) const;
    void ajustarImagenes();
    void agrandarParaImagenes();

    Sesion& sesion_;
    QTextBrowser* visor_;
};
